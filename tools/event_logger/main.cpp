// Opens the game's window and prints every platform event as the game's
// event callback receives it; closing the window ends the program.
//   event_logger [--fullscreen] [--letterbox]
#include <cstdio>
#include <cstring>

#include "core/platform/event.h"
#include "core/platform/key_codes.h"
#include "core/settings/settings.h"
#include "platform/host/framework/host_framework.h"
#include "platform/platform.h"
#include "tools/tool_usage/tool_usage.h"

namespace {

// Set in main before the loop, so OnEvent can post the quit when the window closes.
RE50::TPlatform* gPlatform = nullptr;

const char* TypeName(int32_t type) {
  switch (type) {
    case RE50::kEventClose: return "close";
    case RE50::kEventLeftDown: return "left-down";
    case RE50::kEventButton: return "button";
    case RE50::kEventLeftUp: return "left-up";
    case RE50::kEventMouseMove: return "move";
    case RE50::kEventMouseLeave: return "leave";
    case RE50::kEventMouseHover: return "hover";
    case RE50::kEventKeyDown: return "key-down";
    case RE50::kEventKeyUp: return "key-up";
    case RE50::kEventChar: return "char";
    case RE50::kEventActivate: return "activate";
    case RE50::kEventFullscreen: return "fullscreen";
    // Any type not listed prints as "?".
    default: return "?";
  }
}

bool OnEvent(RE50::TEvent* event) {
  // Fixed widths keep the columns aligned: type in two characters, name left-aligned in ten, code
  // in six.
  std::printf("type %2d %-10s code %6d mods %d at (%d, %d)", event->type, TypeName(event->type),
              event->code, event->modifiers, event->x, event->y);
  if (event->type == RE50::kEventKeyDown || event->type == RE50::kEventKeyUp ||
      event->type == RE50::kEventChar) {
    // Only key and character events get a key name, looked up from the event's code.
    std::printf(" \"%s\"", RE50::KeyName(event->code).CStr());
  }
  std::printf("\n");
  // Flushed per event so each line shows at once, even when output is piped.
  std::fflush(stdout);
  if (event->type == RE50::kEventClose) {
    gPlatform->PostQuit(0);
  }
  // Each event is reported as handled.
  return true;
}

}  // namespace

constexpr const char* kUsage =
    "usage: event_logger [--fullscreen] [--letterbox]\n"
    "Opens the game's window and prints every platform event as the game's event callback\n"
    "receives it; closing the window ends the program.\n";

int main(int argc, char** argv) {
  if (RE50::AsksForHelp(argc, argv)) return RE50::PrintUsage(kUsage, true);
  bool fullScreen = false;
  bool letterbox = false;
  for (int i = 1; i < argc; ++i) {
    // Switches may come in any order or repeat; any other argument is ignored.
    fullScreen = fullScreen || std::strcmp(argv[i], "--fullscreen") == 0;
    letterbox = letterbox || std::strcmp(argv[i], "--letterbox") == 0;
  }
  RE50::SetConfig("windowtitle", "Event logger");
  RE50::TPlatform platform("", 1, true);
  gPlatform = &platform;
  if (!platform.Framework().IsInitialised()) {
    std::fprintf(stderr, "event_logger: no display\n");
    return 1;
  }
  // No engine and no game here: every event the platform delivers is the
  // logger's.
  platform.Hooks().callGameEvent = [](RE50::TGameEventCallback, RE50::TEvent* event) {
    // The game callback argument is ignored; each event goes straight to OnEvent.
    return OnEvent(event);
  };
  platform.RegisterFrameworkCallbacks();
  // An 800 x 600 display, full screen or letterboxed as asked.
  platform.SetDisplayMode(800, 600, fullScreen, letterbox, 0);
  const int32_t result = platform.MainLoop();
  std::printf("main loop ended (%d), exit code %d\n", result, platform.Framework().ExitCode());
  std::fflush(stdout);
  // A failing loop answers 1; otherwise the code posted with the quit, 0 after a close.
  return result == 0 ? platform.Framework().ExitCode() : 1;
}
