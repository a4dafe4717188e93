// The widget gallery: a screen of texts with a link, push, toggle, radio and
// masked buttons, flipped and turned images, a name and a password field, a
// slider and a cross-sell panel over "xsell/xsell.xml": the screen script
// "gallery/gallery.lua" shown by the root window script with DoModal (its
// pictures are made at build time by widget_gallery_images).
//   widget_gallery [--screenshot FILE.png] [--frames N] [--cheat [--console LINE]]
//     A window; clicks change the buttons' layers, and every message the
//     window manager delivers is printed and logged. With --screenshot the
//     back buffer of frame N (default 10) is saved as a PNG and the program
//     ends. With --cheat, cheat mode is on and F4 opens the Lua console;
//     --console types the line into it (F4, the line, Enter) at the second
//     frame, and the console's text is printed at the end.
//   widget_gallery --page popups (or --popups) [--headless]
//     The popup page: the game's popups (a tip chain with fades and an
//     arrow) and its level-end dialog for a win, a fourth loss with the
//     relax offer, a quit and a game over, on an 800 x 600 screen. Headless,
//     the chain is walked with its buttons and each level end is printed.
//   widget_gallery --headless
//     No display: a fixed series of clicks and keys, each followed by the
//     buttons' layers and the messages it caused; then typing, Tab and a
//     paste across the fields, a drag of the slider and the panel's state.
//   widget_gallery --page kit|hud|fill [--headless] [--screenshot FILE.png]
//     A page of the game's own windows (see game_pages.h). With --headless
//     the page plays a fixed series of steps and prints each click and
//     state change; it still opens a window (it needs a display, Xvfb will
//     do), because animated buttons are hit where their pictures are
//     opaque, which takes drawing.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/engine/renderer_seam.h"
#include "core/log/log.h"
#include "core/lua/lua_binding.h"
#include "core/lua/window_style.h"
#include "core/platform/key_codes.h"
#include "core/render/renderer.h"
#include "core/services/engine_services.h"
#include "core/settings/settings.h"
#include "core/ui/button.h"
#include "core/ui/image.h"
#include "core/ui/lua_console.h"
#include "core/ui/message.h"
#include "core/ui/modal_window.h"
#include "core/ui/rich_text.h"
#include "core/ui/slider.h"
#include "core/ui/text_edit.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "platform/host/gfx/recording_gfx_device.h"
#include "platform/platform.h"
#include "platform/renderer/renderer_impl.h"
#include "tools/demo_support/demo_renderer.h"
#include "game/ui/game_message.h"
#include "tools/widget_gallery/game_pages.h"
#include "tools/widget_gallery/popup_page.h"
#include "tools/tool_usage/tool_usage.h"

using namespace RE50;

namespace {

constexpr const char* kProgram = "widget_gallery";
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
// The HUD and popup pages show the game's own 800 x 600 screen.
constexpr int32_t kHudWidth = 800;
constexpr int32_t kHudHeight = 600;
const char* const kButtons[] = {"push", "toggle", "radioA", "radioB", "radioC", "round"};

struct TOptions {
  std::string screenshot;
  int frames = 10;
  bool headless = false;
  bool cheat = false;
  std::string consoleLine;
  std::string page = "gallery";
};

// Updates before the scripted steps of a game page: its sheets load in the
// background.
constexpr int kStepsAfterUpdates = 30;
int gUpdates = 0;

TOptions gOptions;

bool KnownPage(const std::string& page) { return page == "gallery" || page == "popups" || IsGamePage(page); }
bool GameSizedPage() { return gOptions.page == "hud" || gOptions.page == "popups"; }
int32_t DisplayWidth() { return GameSizedPage() ? kHudWidth : kWidth; }
int32_t DisplayHeight() { return GameSizedPage() ? kHudHeight : kHeight; }
int gFrames = 0;
// What the window manager delivered since the last look (headless).
std::vector<std::string> gMessages;
TLuaConsole gConsole;

// --- the screen ---

std::string NameOf(const TWindow* window) {
  return window != nullptr ? window->GetName().CStr() : "the script";
}

bool BuildScreen() {
  TWindowManager* manager = GetWindowManager(GetEngine());
  TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
  if (script == nullptr || manager->GetScreen() == nullptr) {
    std::fprintf(stderr, "%s: the engine has no window manager\n", kProgram);
    return false;
  }
  manager->GetScreen()->fillColor = TColor(0.08f, 0.1f, 0.16f, 1.0f);
  manager->deliveryObserver = [](const TMessage& message, const TWindow* taker) {
    // The game pages feed their windows game messages every frame.
    if (IsGamePage(gOptions.page) && message.IsKindOf(&TGeneralMsg::ClassId)) {
      return;
    }
    const std::string line =
        "message " + std::to_string(message.type) + ":" + message.name.CStr() + " -> " + NameOf(taker);
    LogWrite(line.c_str());
    if (gOptions.headless) {
      gMessages.push_back(line);
    } else {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
  };
  PrepareGamePages();
  // The screen runs in the root script's coroutine and waits there, in
  // DoModal, for its dialog to close.
  const bool popups = gOptions.page == "popups";
  if (popups && !SetUpPopupPage()) {
    std::fprintf(stderr, "%s: the popup page could not start (see the log)\n", kProgram);
    return false;
  }
  const std::string file = "gallery/" + gOptions.page + ".lua";
  script->DoLuaString(("return function() DoModal('" + file + "') end").c_str());
  TModalWindow* top = manager->GetTopModal();
  const bool whole = top != manager->GetScreen() &&
                     (IsGamePage(gOptions.page) ? StartGamePage(gOptions.page, top)
                                                : top->FindChild(popups ? "tips" : "push") != nullptr);
  if (!whole) {
    std::fprintf(stderr, "%s: assets/%s made no whole screen (see the log)\n", kProgram, file.c_str());
    return false;
  }
  return true;
}

// --- with a window ---

bool GalleryInit(const char*) {
  GetEngine()->SetDisplay(DisplayWidth(), DisplayHeight(), false, false, 0);
  if (gOptions.cheat) {
    // The gallery's own computer and key, and the code made for them.
    SetConfig("computerid", "widget-gallery");
    SetConfig("encryptionkey", "widget-gallery");
    SetConfig("cheatcode", ExpectedCheatCode("widget-gallery", "widget-gallery"));
  }
  if (!BuildScreen()) {
    return false;
  }
  gConsole.OpenLuaConsoleWindow(DisplayWidth(), DisplayHeight());
  return true;
}

bool GalleryEvent(TEvent* event) {
  if (event->type == kEventClose) {
    PostQuit(0);
    return true;
  }
  // The console sees every event first.
  if (gConsole.HandleEvent(*event)) {
    return true;
  }
  if (TWindowManager* manager = GetWindowManager(GetEngine())) {
    manager->HandleEvent(*event);
  }
  return true;
}

void GalleryUpdate(float elapsedSeconds) {
  if (TWindowManager* manager = GetWindowManager(GetEngine())) {
    manager->Update(elapsedSeconds);
  }
  if (gOptions.page == "popups") {
    UpdatePopupPage();
    return;
  }
  if (!IsGamePage(gOptions.page)) {
    return;
  }
  TickGamePage(static_cast<uint32_t>(elapsedSeconds * 1000.0f));
  if (gOptions.headless && ++gUpdates == kStepsAfterUpdates) {
    RunGamePageSteps();
    PostQuit(0);
  }
}

// Types the console line as a person would: F4, the characters, Enter.
void TypeConsoleLine() {
  TEvent event;
  event.type = kEventKeyDown;
  event.code = FunctionKeyCode(4);
  GalleryEvent(&event);
  for (const char c : gOptions.consoleLine + "\r") {
    event = TEvent();
    event.type = kEventChar;
    event.code = static_cast<uint8_t>(c);
    GalleryEvent(&event);
  }
}

void GalleryDraw() {
  TWindowManager* manager = GetWindowManager(GetEngine());
  if (manager == nullptr) {
    return;
  }
  if (gFrames == 1 && !gOptions.consoleLine.empty()) {
    TypeConsoleLine();
  }
  manager->Draw();
  if (gOptions.screenshot.empty() || ++gFrames != gOptions.frames) {
    return;
  }
  std::vector<uint32_t> pixels;
  TRenderer::Instance().BackEnd().GetDevice()->ReadPixels(TRect(0, 0, DisplayWidth(), DisplayHeight()), pixels);
  if (WriteDemoPng(gOptions.screenshot, pixels, DisplayWidth(), DisplayHeight(), true)) {
    std::printf("saved %s\n", gOptions.screenshot.c_str());
    PostQuit(0);
  } else {
    std::fprintf(stderr, "%s: cannot write %s\n", kProgram, gOptions.screenshot.c_str());
    PostQuit(1);
  }
}

void GalleryShutdown() {
  if (TLuaConsoleWindow* console = gConsole.GetWindow(); console != nullptr && !gOptions.consoleLine.empty()) {
    std::printf("console:\n%s\n", console->Text().GetText().CStr());
  }
  if (TWindowManager* manager = GetWindowManager(GetEngine())) {
    manager->deliveryObserver = nullptr;
  }
  if (gOptions.page == "popups") {
    TearDownPopupPage();
  }
  EndGamePages();
}

// --- headless ---

void Send(int32_t type, const TPoint& at, int32_t code = 0) {
  TEvent event;
  event.type = type;
  event.x = at.x;
  event.y = at.y;
  event.code = code;
  GetWindowManager(GetEngine())->HandleEvent(event);
}

TPoint Middle(const TWindow* window) {
  const TRect rect = window->GetScreenRect();
  return TPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

void Click(const TPoint& at) {
  Send(kEventMouseMove, at);
  Send(kEventLeftDown, at);
  Send(kEventLeftUp, at);
}

void PrintStep(const std::string& what) {
  TWindowManager* manager = GetWindowManager(GetEngine());
  // Messages posted while a captured button handled the click go out with
  // the next pass.
  manager->Update(0.016f);
  std::printf("%s\n  layers:", what.c_str());
  for (const char* name : kButtons) {
    const auto* button = WindowCast<TButton>(manager->GetScreen()->FindChild(name));
    std::printf(" %s=%d", name, button != nullptr ? button->GetLayer() : -1);
  }
  std::printf("\n");
  for (const std::string& line : gMessages) {
    std::printf("  %s\n", line.c_str());
  }
  gMessages.clear();
}

void Type(const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    Send(kEventChar, TPoint(), static_cast<unsigned char>(*c));
  }
}

void Key(int32_t code, int32_t modifiers) {
  TEvent event;
  event.type = kEventKeyDown;
  event.code = code;
  event.modifiers = modifiers;
  GetWindowManager(GetEngine())->HandleEvent(event);
}

void PrintFields(const std::function<TWindow*(const char*)>& find) {
  auto* name = WindowCast<TTextEdit>(find("nameField"));
  auto* password = WindowCast<TTextEdit>(find("passwordField"));
  const TWindow* focus = GetWindowManager(GetEngine())->GetFocus();
  std::printf("  fields: name=%s password=%s (%d characters) focus=%s\n", name->GetText().CStr(),
              password->GetRichText() != nullptr ? password->GetRichText()->GetText().CStr() : "",
              password->GetText().Length(), NameOf(focus).c_str());
}

// The text fields, the slider and the cross-sell panel.
void RunFieldSteps(const std::function<TWindow*(const char*)>& find) {
  Click(Middle(find("nameField")));
  Type("Vex<b>");
  PrintStep("type Vex<b> into the name field");
  PrintFields(find);
  Send(kEventChar, TPoint(), kKeyTab);
  Type("pw");
  PrintStep("Tab, then type pw");
  PrintFields(find);
  StringToClipboard("s\tecret");
  Key('V', kModCtrl);
  PrintStep("paste s<tab>ecret with Ctrl+V");
  PrintFields(find);
  Send(kEventChar, TPoint(), kKeyTab);
  PrintStep("Tab back to the name field");
  PrintFields(find);

  auto* slider = WindowCast<TSlider>(find("volume"));
  Send(kEventMouseMove, Middle(slider->GetThumb()));
  Send(kEventLeftDown, Middle(slider->GetThumb()));
  const TRect rail = slider->GetScreenRect();
  Send(kEventMouseMove, TPoint(rail.left + rail.Width() * 3 / 4, Middle(slider).y));
  Send(kEventLeftUp, TPoint(rail.left + rail.Width() * 3 / 4, Middle(slider).y));
  PrintStep("drag the slider's thumb to three quarters");
  std::printf("  slider: value=%.2f\n", static_cast<double>(slider->GetValue()));

  std::printf("cross-sell panel\n");
  for (const char* name : {"centertext1", "descrip1", "descrip2", "descrip3", "xsellbutton3", "gamesite"}) {
    TWindow* window = find(name);
    const bool shown = window != nullptr && (window->GetFlags() & kVisible) != 0;
    auto* text = WindowCast<TText>(window);
    std::printf("  %s %s%s%s\n", name, shown ? "shown" : "hidden", text != nullptr ? ": " : "",
                text != nullptr ? text->GetText().CStr() : "");
  }
}

int RunHeadless() {
  // No window: SDL's video on its dummy driver, the renderer on the
  // recording device.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  static TRecordingGfxDevice device(DisplayWidth(), DisplayHeight());
  TPlatform* platform = CreatePlatform("", 1, true);
  platform->SetupDirectories(platform->gameName);
  SetLogDirectory(platform->userDataFolder);
  platform->gameWidth = DisplayWidth();
  platform->gameHeight = DisplayHeight();
  new TEngine(platform);
  CreateRenderer();
  StartRendererOnDevice(device, DisplayWidth(), DisplayHeight());
  TWindowManager* manager = GetWindowManager(GetEngine());
  manager->SetScreen(new TScreen());
  int32_t code = 1;
  if (gOptions.page == "popups") {
    if (BuildScreen()) {
      code = RunPopupPageSteps();
    }
    TearDownPopupPage();
  } else if (BuildScreen()) {
    TWindow* screen = manager->GetScreen();
    auto find = [screen](const char* name) { return screen->FindChild(name); };
    PrintStep("start");
    Send(kEventMouseMove, Middle(find("push")));
    PrintStep("hover push");
    Click(Middle(find("push")));
    PrintStep("click push");
    TPoint link;
    const auto* intro = WindowCast<TText>(find("intro"));
    if (intro != nullptr && intro->FindLinkPoint("push", link)) {
      Click(intro->LocalToScreen(link));
      PrintStep("click the link to push");
    }
    Send(kEventChar, TPoint(), kKeyEnter);
    PrintStep("press Enter");
    Click(Middle(find("toggle")));
    PrintStep("click toggle");
    Click(Middle(find("toggle")));
    PrintStep("click toggle again");
    Click(Middle(find("radioB")));
    PrintStep("click radioB");
    Click(Middle(find("radioC")));
    PrintStep("click radioC");
    Click(find("round")->LocalToScreen(TPoint(3, 3)));
    PrintStep("click a corner of round (a hole in its mask)");
    Click(Middle(find("round")));
    PrintStep("click the middle of round");
    RunFieldSteps(find);
    code = 0;
  }
  manager->deliveryObserver = nullptr;
  manager->DestroyAll();
  EndGamePages();
  DestroyEngine();
  return code;
}

constexpr const char* kUsage =
    "usage: widget_gallery [--page gallery|kit|hud|fill|popups | --popups] [--screenshot FILE.png]\n"
    "                      [--frames N] [--cheat [--console LINE]] [--headless]\n"
    "Shows widgets made through the window manager from Lua style tables (gallery.lua): texts\n"
    "with a link, push, toggle, radio and masked buttons, flipped and turned images; clicks are\n"
    "printed and logged. The game's own windows on the other pages: kit (animated buttons, a\n"
    "state window, a sort window, a value curve), hud (the level's top bar and the pointer),\n"
    "fill (fill meters), popups (the popup dialog's tip chain and the level-end dialog).\n"
    "  --screenshot FILE   saves frame N (--frames, default 10) as a PNG and ends\n"
    "  --headless          plays a fixed series of clicks or steps and prints what each did\n"
    "                      (the game's pages still need a display; Xvfb will do)\n"
    "  --cheat             opens the Lua console (F4); --console LINE runs LINE in it\n";

}  // namespace

int main(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) return PrintUsage(kUsage, true);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--screenshot" && i + 1 < argc) {
      gOptions.screenshot = argv[++i];
    } else if (arg == "--frames" && i + 1 < argc) {
      gOptions.frames = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--headless") {
      gOptions.headless = true;
    } else if (arg == "--popups") {
      gOptions.page = "popups";
    } else if (arg == "--cheat") {
      gOptions.cheat = true;
    } else if (arg == "--console" && i + 1 < argc) {
      gOptions.consoleLine = argv[++i];
    } else if (arg == "--page" && i + 1 < argc && KnownPage(argv[i + 1])) {
      gOptions.page = argv[++i];
    } else {
      return PrintUsage(kUsage, false);
    }
  }
  // The pictures and the screen's tables are in "assets" beside the program.
  FixCurrentDirectory();
  if (gOptions.page == "popups") {
    PreparePopupPage();
  }
  if (gOptions.headless && !IsGamePage(gOptions.page)) {
    return RunHeadless();
  }
  return EngineMain("", 1, &GalleryInit, &GalleryEvent, &GalleryDraw, &GalleryUpdate, &GalleryShutdown, true);
}
