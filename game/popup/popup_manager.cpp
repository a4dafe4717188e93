#include "game/popup/popup_manager.h"

#include "core/log/log.h"

namespace {
TPopupManager* gPopupManager = nullptr;
}

void TPopupManager::Load(const RE50::TString& fileName) {
  if (gPopupManager != nullptr) {
    return;
  }
  gPopupManager = new TPopupManager();
  RE50::LogWrite(RE50::TString::Format("Popups: %s is not read yet, no popup is shown", fileName.CStr()));
}

void TPopupManager::ShowPopupById(const RE50::TString& id, bool /*urgent*/) {
  Request(id, false);
}

void TPopupManager::ShowTip(const RE50::TString& id, bool /*force*/) {
  Request(id, true);
}

void TPopupManager::Request(const RE50::TString& id, bool tip) {
  ++queued_;
  if (logged_.insert(id).second) {
    RE50::LogWrite(RE50::TString::Format("%s %s: not shown, popups are not built yet", tip ? "Tip" : "Popup", id.CStr()));
  }
  if (observer_) {
    observer_(id, tip);
  }
}

TPopupManager* GetPopupManager() {
  return gPopupManager;
}

void DestroyPopupManager() {
  delete gPopupManager;
  gPopupManager = nullptr;
}
