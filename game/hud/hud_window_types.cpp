/*
 * Maps three window type names to the HUD classes' create functions; "FillMeter" and
 * "WidgetFillMeter" both build TWidgetFillMeter.
 */
#include "game/hud/hud_window_types.h"

#include "core/ui/window_manager.h"
#include "game/hud/fill_meter.h"
#include "game/hud/perc_image.h"

void RegisterHudWindowTypes(RE50::TWindowManager& manager) {
  manager.RegisterWindowType("PercImage", &TPercImage::Create);
  manager.RegisterWindowType("FillMeter", &TWidgetFillMeter::Create);
  manager.RegisterWindowType("WidgetFillMeter", &TWidgetFillMeter::Create);
}
