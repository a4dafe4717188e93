#pragma once

namespace RE50 {
class TWindowManager;
}

// Registers the HUD's window types by name ("PercImage", "FillMeter",
// "WidgetFillMeter"), replacing any stand-in registered before.
void RegisterHudWindowTypes(RE50::TWindowManager& manager);
