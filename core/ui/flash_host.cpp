#include "core/ui/flash_host.h"

#include "core/log/log.h"

namespace RE50 {

namespace {

// A movie is asked for at every comic and splash; the reason it does not
// play is worth one line per run, not one per request.
bool gReportedNoPlayer = false;

}  // namespace

TFlashHost::TFlashHost(const TString& movieName) : movieName(movieName) {}

TFlashHost::~TFlashHost() {
  Stop();
}

bool TFlashHost::Start(bool loop, bool translate, bool allowInput) {
  (void)loop, (void)translate, (void)allowInput;
  if (!gReportedNoPlayer) {
    gReportedNoPlayer = true;
    LogFormat("TFlashHost: movies are not available (no Flash player on this platform); %s and "
              "later movies show their still pictures",
              movieName);
  }
  return false;
}

void TFlashHost::SetVariable(const TString& name, const TString& value) {
  (void)name, (void)value;
}

TString TFlashHost::GetVariable(const TString& name, const TString& defaultValue) const {
  (void)name;
  return defaultValue;
}

void TFlashHost::Stop() {}

bool IsFlashInstalled() {
  return false;
}

int32_t GetFlashVersion() {
  return 0;
}

}  // namespace RE50
