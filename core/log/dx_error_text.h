#pragma once
#include <cstdint>

#include "core/base/engine_string.h"

namespace RE50 {

// Result codes that the graphics layer reports in its "DX Error" log lines.
// They keep the values of the Direct3D codes they stand for, so a logged
// number reads the same as in any other build of the engine.
namespace DxResult {
inline constexpr uint32_t kOk = 0x00000000u;
inline constexpr uint32_t kFail = 0x80004005u;
inline constexpr uint32_t kOutOfMemory = 0x8007000Eu;
inline constexpr uint32_t kInvalidArg = 0x80070057u;
inline constexpr uint32_t kOutOfVideoMemory = 0x8876017Cu;
inline constexpr uint32_t kDriverInternalError = 0x88760827u;
inline constexpr uint32_t kDeviceLost = 0x88760868u;
inline constexpr uint32_t kDeviceNotReset = 0x88760869u;
inline constexpr uint32_t kNotAvailable = 0x8876086Au;
inline constexpr uint32_t kInvalidCall = 0x8876086Cu;
}  // namespace DxResult

// The code's symbolic name, ": " and a description, for example
// "D3DERR_OUTOFVIDEOMEMORY: ...". A code not in the table gives a text that
// carries its number, so two codes never share a text.
TString DXErrorText(uint32_t code);

// Writes the graphics layer's error line for a failed call:
// "DX Error: <text> (0x<code>), File <file>, Line <line>".
void LogDxError(uint32_t code, const char* file, int line);

}  // namespace RE50
