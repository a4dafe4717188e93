#pragma once
#include "core/base/engine_string.h"
#include "platform/host/window/gl_device.h"

namespace RE50 {

// The device-specifications report: an XML document with the root "specs",
// the graphics device's figures, then the system's diagnostics copied from
// "user:dxdiag.xml" when that file exists. Uses the given capabilities, or
// makes a short-lived hidden device to read them; without any graphics
// device the report says so in one "NoDX9" element.
TString GetDeviceSpecs(const TDeviceCaps* caps);

// Writes the system's diagnostics file (the layout the report copies from:
// DxDiag / SystemInformation and DisplayDevices / DisplayDevice) to path,
// read from /proc, the environment and the graphics device. True when written.
bool WriteSystemDiagnostics(const TString& path, const TDeviceCaps* caps);

}  // namespace RE50
