/*
 * Turns a graphics result code into its symbolic name and description by a linear search of a
 * fixed table, and writes that text into the log with the file and line of the failing call.
 */
#include "core/log/dx_error_text.h"

#include "core/base/format_values.h"
#include "core/log/log.h"

namespace RE50 {
namespace {

struct TDxErrorEntry {
  uint32_t code;
  const char* name;
  const char* description;
};

// Each DxResult code appears once, so the first match in the loop below is the only one.
constexpr TDxErrorEntry kDxErrors[] = {
    {DxResult::kOk, "D3D_OK", "The call succeeded."},
    {DxResult::kFail, "E_FAIL", "An unspecified failure occurred."},
    {DxResult::kOutOfMemory, "E_OUTOFMEMORY", "Not enough system memory to complete the call."},
    {DxResult::kInvalidArg, "E_INVALIDARG", "An argument of the call is not valid."},
    {DxResult::kOutOfVideoMemory, "D3DERR_OUTOFVIDEOMEMORY", "Not enough video memory to complete the call."},
    {DxResult::kDriverInternalError, "D3DERR_DRIVERINTERNALERROR", "The graphics driver reported an internal error."},
    {DxResult::kDeviceLost, "D3DERR_DEVICELOST", "The device is lost and cannot be used until it is reset."},
    {DxResult::kDeviceNotReset, "D3DERR_DEVICENOTRESET", "The device was lost and can be reset now."},
    {DxResult::kNotAvailable, "D3DERR_NOTAVAILABLE", "The device does not support the requested feature or format."},
    {DxResult::kInvalidCall, "D3DERR_INVALIDCALL", "The call is not valid in the current state or with these arguments."},
};

}  // namespace

TString DXErrorText(uint32_t code) {
  for (const TDxErrorEntry& entry : kDxErrors) {
    if (entry.code == code) {
      return FormatValues("%s: %s", entry.name, entry.description);
    }
  }
  // An unlisted code shows as eight hex digits, so 0x1 gives "Unknown: Unrecognised result code
  // 0x00000001."
  return FormatValues("Unknown: Unrecognised result code 0x%08x.", code);
}

void LogDxError(uint32_t code, const char* file, int line) {
  // The code appears twice, once inside the text and once as bare hex; an E_FAIL line carries
  // 0x80004005 in both places.
  LogFormat("DX Error: %s (0x%x), File %s, Line %d", DXErrorText(code), code, file, line);
}

}  // namespace RE50
