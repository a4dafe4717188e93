#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/files/name_map.h"
#include "core/log/log.h"
#include "core/platform/display_math.h"
#include "core/settings/settings.h"
#include "platform/device_specs.h"
#include "platform/host/memory/process_heap.h"
#include "tests/platform/platform_fixture.h"
#include "tests/support/scratch_folder.h"

// Last: Xlib defines short macro names.
#include <GL/gl.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace RE50 {
namespace {

// Records the device's life as the renderer back end and the sound hear it.
class PlatformDisplayTest : public PlatformWindowTest {
 public:
  void SetUp() override {
    PlatformWindowTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    TPlatformHooks& hooks = platform_->Hooks();
    hooks.deviceEvent = [this](int32_t kind) { log_ += std::to_string(kind); };
    hooks.setSoundMuted = [this](bool muted) { log_ += muted ? "M" : "m"; };
    hooks.abortLoads = [this] { log_ += "a"; };
    hooks.runResetTasks = [this] { log_ += "t"; };
  }

  std::string TakeLog() {
    std::string taken;
    taken.swap(log_);
    return taken;
  }

  // What the window system tells of the game's window.
  bool GetWindowInfo(SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(Framework().Window().Handle(), &info) == SDL_TRUE;
  }

  // The game's window on an X display; false on another window system.
  bool GetXWindow(Display*& display, Window& window) {
    SDL_SysWMinfo info;
    if (!GetWindowInfo(info)) {
      ADD_FAILURE() << "SDL tells nothing of the window: " << SDL_GetError();
      return false;
    }
    if (info.subsystem != SDL_SYSWM_X11) {
      return false;
    }
    display = info.info.x11.display;
    window = info.info.x11.window;
    return true;
  }

  // A pixel of the game's window as the X server holds it (0xRRGGBB).
  static unsigned long WindowPixel(Display* display, Window window, int x, int y) {
    XSync(display, False);
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
      return 0ul;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFul;
    XDestroyImage(image);
    return pixel;
  }

  std::string log_;
};

TEST_F(PlatformDisplayTest, DeviceCallbacksComeInTheirOrder) {
  // created (2), then reset: loads aborted, reset begins (1), reset tasks, done (0)
  platform_.reset();
  platform_ = std::make_unique<TPlatform>("", 1, true);
  platform_->RegisterFrameworkCallbacks();
  std::string created;
  platform_->Hooks().deviceEvent = [&created](int32_t kind) { created += std::to_string(kind); };
  platform_->SetDisplayMode(kWidth, kHeight, false, false, 0);
  EXPECT_EQ(created, "210");
  SetUp();
  TakeLog();

  // Lost (which lifts a suspension's mute), then reset.
  platform_->SetDisplayMode(400, 300, false, false, 0);
  EXPECT_EQ(TakeLog(), "m4a1t0") << "a display change: lost, then reset";
  EXPECT_EQ(platform_->deviceWidth, 400);
  EXPECT_EQ(Framework().Device().BackBuffer().height, 300);

  // A loss mutes the sound at once; the loss is reported and the device
  // reset on the next frame step, between frames.
  Framework().SetDeviceLost();
  EXPECT_TRUE(platform_->deviceSuspended);
  EXPECT_EQ(TakeLog(), "M");
  EXPECT_FALSE(Framework().HasDevice());
  const uint64_t frames = Framework().FramesRendered();
  Framework().FrameStep();
  EXPECT_EQ(TakeLog(), "m4a1t0");
  EXPECT_FALSE(platform_->deviceSuspended);
  EXPECT_TRUE(Framework().HasDevice());
  EXPECT_EQ(Framework().FramesRendered(), frames + 1);

  platform_.reset();
  EXPECT_EQ(TakeLog(), "m43") << "lost, then destroyed at exit";
}

// A screen that draws nothing for about a second gives the heap's free
// memory back, once, until a frame draws again.
TEST_F(PlatformDisplayTest, ASecondAtRestGivesTheFreeHeapBackOnce) {
  platform_->SetActive(true);
  bool changed = false;
  platform_->Hooks().beginFrame = [](std::function<void()> clear) {
    clear();
    return true;
  };
  platform_->Hooks().endFrame = [&changed] { return changed; };
  const auto frames = [this](int count) {
    for (int i = 0; i < count; ++i) {
      Framework().FrameStep();
    }
  };
  changed = true;
  frames(1);
  changed = false;
  const uint64_t before = FreeHeapReleaseCount();
  frames(59);
  EXPECT_EQ(FreeHeapReleaseCount(), before) << "59 frames at rest";
  frames(1);
  EXPECT_EQ(FreeHeapReleaseCount(), before + 1) << "the 60th";
  frames(120);
  EXPECT_EQ(FreeHeapReleaseCount(), before + 1) << "once for the whole rest";
  changed = true;
  frames(1);
  changed = false;
  frames(60);
  EXPECT_EQ(FreeHeapReleaseCount(), before + 2) << "again after a drawn frame";
}

// A screen that draws every frame (a level) gives the heap's free memory
// back once, about a second after the loader's queue ran empty; again only
// after more loads.
TEST_F(PlatformDisplayTest, ASecondAfterTheLoadsGivesTheFreeHeapBackOnce) {
  platform_->SetActive(true);
  bool pending = false;
  platform_->Hooks().beginFrame = [](std::function<void()> clear) {
    clear();
    return true;
  };
  platform_->Hooks().endFrame = [] { return true; };
  platform_->Hooks().loadsPending = [&pending] { return pending; };
  const auto frames = [this](int count) {
    for (int i = 0; i < count; ++i) {
      Framework().FrameStep();
    }
  };
  const uint64_t before = FreeHeapReleaseCount();
  frames(90);
  EXPECT_EQ(FreeHeapReleaseCount(), before) << "no loads yet";
  pending = true;
  frames(90);
  EXPECT_EQ(FreeHeapReleaseCount(), before) << "while loads wait";
  pending = false;
  frames(59);
  EXPECT_EQ(FreeHeapReleaseCount(), before) << "59 frames after the loads";
  frames(1);
  EXPECT_EQ(FreeHeapReleaseCount(), before + 1) << "the 60th";
  frames(120);
  EXPECT_EQ(FreeHeapReleaseCount(), before + 1) << "once for the loads";
  pending = true;
  frames(1);
  pending = false;
  frames(60);
  EXPECT_EQ(FreeHeapReleaseCount(), before + 2) << "again after more loads";
}

TEST_F(PlatformDisplayTest, FullScreenLetterboxFitsTheGameIntoTheDesktopRatio) {
  const TPoint desktop = Framework().Window().DesktopSize();
  ASSERT_GT(desktop.x, 0);
  platform_->SetDisplayMode(800, 600, true, true, 0);
  const TPoint expected = LetterboxDeviceSize(800, 600, desktop.x, desktop.y);
  EXPECT_TRUE(platform_->IsFullscreen());
  EXPECT_EQ(platform_->deviceWidth, expected.x);
  EXPECT_EQ(platform_->deviceHeight, expected.y);
  EXPECT_EQ(Framework().Device().BackBuffer().width, expected.x);
  EXPECT_EQ(platform_->gameWidth, 800);
  const TPoint offset = platform_->GetLetterboxOffset();
  EXPECT_EQ(offset.x, (expected.x - 800) / 2);
  EXPECT_EQ(offset.y, (expected.y - 600) / 2);
  EXPECT_EQ(Framework().ShownRect(desktop.x, desktop.y), FitPicture(expected.x, expected.y, desktop.x, desktop.y))
      << "the desktop's shape, kept";

  // Without letterbox the device keeps the game size, stretched over the
  // whole desktop; what is drawn and where the pointer lands go together.
  EXPECT_TRUE(platform_->SetLetterbox(false));
  EXPECT_EQ(platform_->deviceWidth, 800);
  EXPECT_EQ(platform_->deviceHeight, 600);
  EXPECT_EQ(platform_->GetLetterboxOffset().x, 0);
  EXPECT_EQ(platform_->GetLetterboxOffset().y, 0);
  EXPECT_EQ(Framework().ShownRect(desktop.x, desktop.y), TRect(0, 0, desktop.x, desktop.y));
  int32_t x = 800;
  int32_t y = 600;
  Framework().MapToWindow(x, y);
  EXPECT_EQ(x, desktop.x) << "the game's corner at the desktop's";
  EXPECT_EQ(y, desktop.y);
  Framework().FrameStep();

  EXPECT_TRUE(platform_->SetFullscreen(false));
  EXPECT_FALSE(platform_->IsFullscreen());
  EXPECT_FALSE(platform_->SetLetterbox(true) && platform_->IsFullscreen());
  EXPECT_EQ(platform_->deviceWidth, 800) << "a windowed display ignores letterbox";
  EXPECT_TRUE(platform_->SetLetterbox(false));
  EXPECT_EQ(Framework().ShownRect(800, 600), TRect(0, 0, 800, 600));
  EXPECT_EQ(Framework().ShownRect(1600, 600), TRect(400, 0, 1200, 600)) << "a window never stretches the game";
}

// The tests' X server has no window manager, which would size a full-screen
// window: the window itself must cover the desktop, as X sees it.
TEST_F(PlatformDisplayTest, FullScreenCoversTheDesktopWithoutAWindowManager) {
  Display* display = nullptr;
  Window window = 0;
  if (!GetXWindow(display, window)) {
    GTEST_SKIP() << "not an X display";
  }
  const TPoint desktop = Framework().Window().DesktopSize();
  platform_->SetDisplayMode(800, 600, true, false, 0);
  Framework().FrameStep();
  XSync(display, False);
  XWindowAttributes attributes;
  ASSERT_NE(XGetWindowAttributes(display, window, &attributes), 0);
  Window child;
  int x = -1;
  int y = -1;
  XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(attributes.width, desktop.x);
  EXPECT_EQ(attributes.height, desktop.y);
}

// The game draws into its back buffer; the window, which only receives the
// finished picture, has no depth or stencil planes of its own (under a
// software renderer they would take display-sized memory), and the back
// buffer gets them only when the graphics device asks, at its first draw
// that tests depth: a game drawing in 2D alone never makes them.
TEST_F(PlatformDisplayTest, DepthAndStencilPlanesAreMadeOnlyWhenAsked) {
  using TBindFramebuffer = void (*)(GLenum, GLuint);
  const auto bindFramebuffer =
      reinterpret_cast<TBindFramebuffer>(SDL_GL_GetProcAddress("glBindFramebuffer"));
  ASSERT_NE(bindFramebuffer, nullptr);
  const auto planeBits = [] {
    GLint depthBits = -1;
    GLint stencilBits = -1;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    return std::make_pair(depthBits, stencilBits);
  };
  const int32_t samples = std::min(4, Framework().Device().Caps().maxSamples);
  for (const int32_t level : {0, samples}) {
    SCOPED_TRACE(level);
    platform_->SetDisplayMode(800, 600, true, false, level);
    Framework().FrameStep();
    bindFramebuffer(0x8D40 /* GL_FRAMEBUFFER */, 0);
    EXPECT_EQ(planeBits(), std::make_pair(0, 0)) << "the window";
    Framework().Device().BindBackBuffer();
    EXPECT_EQ(planeBits(), std::make_pair(0, 0)) << "the back buffer before it is asked";
    EXPECT_EQ(Framework().Device().DepthPlanes(false), TDepthPlanes::kAbsent);
    EXPECT_EQ(planeBits(), std::make_pair(0, 0)) << "only asked";
    EXPECT_EQ(Framework().Device().DepthPlanes(true), TDepthPlanes::kMade);
    EXPECT_EQ(Framework().Device().DepthPlanes(false), TDepthPlanes::kPresent);
    const auto bits = planeBits();
    EXPECT_GE(bits.first, 24);
    EXPECT_GE(bits.second, 8);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  platform_->SetDisplayMode(kWidth, kHeight, false, false, 0);
}

void DrawBlue() {
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

// The back buffer in bands: its top quarter red, its bottom quarter blue,
// the left quarter of the rows between green, the rest white (row 0 is the
// picture's top). A copy to the window turned over, mirrored or cut shows.
TPoint gBandsSize;

void DrawBands() {
  const int w = gBandsSize.x;
  const int h = gBandsSize.y;
  struct TBand {
    int x, y, width, height;
    float r, g, b;
  } const bands[] = {{0, 0, w, h, 1, 1, 1},
                     {0, 0, w, h / 4, 1, 0, 0},
                     {0, h - h / 4, w, h / 4, 0, 0, 1},
                     {0, h / 4, w / 4, h - 2 * (h / 4), 0, 1, 0}};
  glEnable(GL_SCISSOR_TEST);
  for (const TBand& band : bands) {
    glScissor(band.x, band.y, band.width, band.height);
    glClearColor(band.r, band.g, band.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // States a game leaves behind, which the copy to the window must keep.
  glScissor(1, 2, 3, 4);
  glViewport(5, 6, 7, 8);
  glEnable(GL_BLEND);
  glActiveTexture(GL_TEXTURE0 + 2);
}

// The back buffer reaches the window upright and whole, one to one in a
// window, scaled over a full screen (between bars with letterbox), and
// resolved first when multisampled; the GL states the game left stay.
TEST_F(PlatformDisplayTest, ThePictureReachesTheWindowUprightAndWhole) {
  Display* display = nullptr;
  Window window = 0;
  if (!GetXWindow(display, window)) {
    GTEST_SKIP() << "not an X display";
  }
  const int32_t samples = std::min(4, Framework().Device().Caps().maxSamples);
  ASSERT_GT(samples, 0) << "the driver offers no multisampling";
  struct TCase {
    const char* name;
    int32_t width, height;
    bool fullScreen, letterbox;
    int32_t samples;
  } const cases[] = {{"window, one to one", kWidth, kHeight, false, false, 0},
                     {"full screen, letterbox", 800, 600, true, true, 0},
                     {"full screen, stretched", 800, 600, true, false, 0},
                     {"window, multisampled", kWidth, kHeight, false, false, samples},
                     {"full screen, multisampled", 800, 600, true, true, samples}};
  platform_->draw = &DrawBands;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform_->SetDisplayMode(c.width, c.height, c.fullScreen, c.letterbox, c.samples);
    const TBackBufferDesc& buffer = Framework().Device().BackBuffer();
    ASSERT_EQ(buffer.samples > 0, c.samples > 0);
    gBandsSize = TPoint(buffer.width, buffer.height);
    Framework().FrameStep();

    GLint scissor[4] = {0, 0, 0, 0};
    GLint viewport[4] = {0, 0, 0, 0};
    GLint unit = 0;
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
    EXPECT_EQ(scissor[0] * 1000 + scissor[3], 1004);
    EXPECT_EQ(viewport[0] * 1000 + viewport[3], 5008);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
    EXPECT_EQ(unit, GL_TEXTURE0 + 2);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);

    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(display, window, &attributes), 0);
    const TRect shown = Framework().ShownRect(attributes.width, attributes.height);
    // The window pixel showing the middle of a back buffer pixel.
    const auto at = [&](int x, int y) {
      const int wx = shown.left + static_cast<int>((x + 0.5) * shown.Width() / buffer.width);
      const int wy = shown.top + static_cast<int>((y + 0.5) * shown.Height() / buffer.height);
      return WindowPixel(display, window, wx, wy);
    };
    const int w = buffer.width;
    const int h = buffer.height;
    EXPECT_EQ(at(w / 2, h / 8), 0xFF0000ul) << "the top";
    EXPECT_EQ(at(w / 2, h - h / 8), 0x0000FFul) << "the bottom";
    EXPECT_EQ(at(w / 8, h / 2), 0x00FF00ul) << "the left";
    EXPECT_EQ(at(w - w / 8, h / 2), 0xFFFFFFul) << "the right";
    EXPECT_EQ(at(0, 0), 0xFF0000ul) << "the first pixel";
    EXPECT_EQ(at(w - 1, h - 1), 0x0000FFul) << "the last pixel";
    if (shown.left > 0) {
      EXPECT_EQ(WindowPixel(display, window, shown.left / 2, attributes.height / 2), 0ul) << "a bar";
    }
    if (shown.top > 0) {
      EXPECT_EQ(WindowPixel(display, window, attributes.width / 2, shown.top / 2), 0ul) << "a bar";
    }
  }
  platform_->draw = nullptr;
  platform_->SetDisplayMode(kWidth, kHeight, false, false, 0);
}

// A window hidden and shown again loses its pixels (the X server keeps
// none); a game in the background shows its last picture again all the
// same, as a window uncovered beside another program's must.
TEST_F(PlatformDisplayTest, AWindowShownAgainInTheBackgroundShowsItsLastPicture) {
  Display* display = nullptr;
  Window window = 0;
  if (!GetXWindow(display, window)) {
    GTEST_SKIP() << "not an X display";
  }
  const auto pixelAt = [display, window](int x, int y) { return WindowPixel(display, window, x, y); };
  platform_->draw = &DrawBlue;
  Framework().FrameStep();
  ASSERT_EQ(pixelAt(20, 20), 0x0000FFul) << "the game's picture";

  Framework().SetActive(false);
  // This window's own events reach the loop now (the fixture lets only
  // pushed ones through); a focus another test's window takes changes nothing.
  SDL_SetEventFilter(nullptr, nullptr);
  XUnmapWindow(display, window);
  XSync(display, False);
  XMapWindow(display, window);
  XSync(display, False);
  // The loop takes the window's events, then steps the background frames.
  for (int pass = 0; pass < 10; ++pass) {
    Framework().RunPass();
  }
  EXPECT_EQ(pixelAt(20, 20), 0x0000FFul) << "shown again, in the background";
  SDL_SetEventFilter(&OnlyPushedEvents, nullptr);
  platform_->draw = nullptr;
  Framework().SetActive(true);
}

// The pointer stands still on the desktop while the display changes, and so
// at another place of the new picture (or off the window that shrank from
// under it): the game hears where it is now, read from the X server, which
// would otherwise draw its pointer at the old place until the mouse moved.
// SDL's own record of the pointer still tells the old place.
TEST_F(PlatformDisplayTest, ADisplayChangeTellsTheGameWhereTheStillPointerIsNow) {
  struct TCase {
    TPoint before;  // in the window before the change
    bool inside;    // still over the smaller window after it
  } const cases[] = {{{100, 80}, true}, {{10, 10}, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.before.x);
    platform_->SetDisplayMode(kWidth, kHeight, false, false, 0);
    SDL_Window* window = Framework().Window().Handle();
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(window, &left, &top);
    const TPoint global(left + c.before.x, top + c.before.y);
    for (int tries = 0; tries < 200; ++tries) {
      SDL_WarpMouseGlobal(global.x, global.y);
      SDL_PumpEvents();
      int x = 0;
      int y = 0;
      SDL_GetMouseState(&x, &y);
      if (Framework().PointerInWindow() && x == c.before.x && y == c.before.y) {
        break;
      }
    }
    ASSERT_TRUE(Framework().PointerInWindow()) << "the X server put the pointer over the window";
    platform_->events.clear();
    platform_->SetDisplayMode(kWidth / 2, kHeight / 2, false, false, 0);
    SDL_GetWindowPosition(window, &left, &top);
    const TPoint now(global.x - left, global.y - top);
    ASSERT_FALSE(now.x == c.before.x && now.y == c.before.y) << "the window moved under the pointer";
    std::vector<int32_t> types;
    for (const TEvent& event : platform_->events) {
      if (event.type == kEventMouseMove || event.type == kEventMouseLeave) {
        types.push_back(event.type);
      }
      if (event.type == kEventMouseMove) {
        EXPECT_EQ(event.x, now.x);
        EXPECT_EQ(event.y, now.y);
      }
    }
    EXPECT_EQ(types, std::vector<int32_t>{c.inside ? kEventMouseMove : kEventMouseLeave});
    EXPECT_EQ(Framework().PointerInWindow(), c.inside);
  }
}

TEST_F(PlatformDisplayTest, WindowedSwitchRefusedWhenTheGameDoesNotFit) {
  const TPoint desktop = Framework().Window().DesktopSize();
  platform_->SetDisplayMode(desktop.x, desktop.y, true, false, 0);
  ASSERT_TRUE(platform_->IsFullscreen());
  EXPECT_FALSE(platform_->SetFullscreen(false));
  EXPECT_TRUE(platform_->IsFullscreen()) << "the display stays as it was";
}

TEST_F(PlatformDisplayTest, MultisampleLevelsStepDownToOneTheDeviceHas) {
  const int32_t maxSamples = Framework().Device().Caps().maxSamples;
  struct TCase {
    int32_t level;
  } const cases[] = {{0}, {2}, {4}, {6}, {3}, {-1}};
  for (const TCase& c : cases) {
    platform_->SetDisplayMode(kWidth, kHeight, false, false, c.level);
    int32_t level = -1;
    platform_->GetDisplayMode(nullptr, nullptr, nullptr, nullptr, &level);
    EXPECT_TRUE(Framework().HasDevice()) << c.level;
    EXPECT_LE(level, std::max(0, c.level)) << c.level;
    EXPECT_LE(level, maxSamples) << c.level;
  }
}

TEST_F(PlatformDisplayTest, TheBuiltInCursorWithItsHotSpotSurvivesAReset) {
  // Textures belong to the renderer; a stand-in pointer is never looked into.
  auto owner = std::make_shared<int>(0);
  const std::shared_ptr<TTexture> arrow(owner, reinterpret_cast<TTexture*>(owner.get()));
  int loads = 0;
  std::vector<std::string> shown;
  TPlatformHooks& hooks = platform_->Hooks();
  hooks.loadSystemCursor = [&] {
    ++loads;
    return arrow;
  };
  hooks.setDeviceCursor = [&](const std::shared_ptr<TTexture>& texture, int32_t x, int32_t y) {
    shown.push_back((texture == arrow ? "arrow " : "other ") + std::to_string(x) + "," +
                    std::to_string(y));
  };
  platform_->SetCursor(nullptr, 7, 9);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(platform_->cursorTexture, arrow);
  Framework().SetDeviceLost();
  Framework().FrameStep();
  platform_->SetCursor(nullptr, 0, 0);
  EXPECT_EQ(loads, 1) << "loaded on first use only";
  EXPECT_EQ(shown, (std::vector<std::string>{"arrow 1,1", "arrow 1,1", "arrow 1,1"}));

  platform_->ShowHardwareCursor(false);
  EXPECT_FALSE(platform_->cursorShown);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  platform_->ShowHardwareCursor(true);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(PlatformDisplayTest, CommandLikeSettingsActOnThePlatform) {
  SetConfig("viewportscale", "1.5");
  float scale = 0.0f;
  EXPECT_FALSE(platform_->GetViewportScale(scale));
  EXPECT_FLOAT_EQ(scale, 1.5f);
  SetConfig("memorymax", "1000");
  EXPECT_EQ(GetLogMemoryLimit(), 1000);

  bool started = false;
  int dumps = 0;
  platform_->Hooks().resourceQuery = [&started](bool start) { started = start; };
  platform_->Hooks().reportResourceStats = [&dumps] { ++dumps; };
  SetConfig("collectdxspecs", "");
  EXPECT_TRUE(started);
  SetConfig("stopdxspecs", "");
  EXPECT_FALSE(started);
  SetConfig("dumpdxspecs", "");
  EXPECT_EQ(dumps, 1);

  SetConfig("getspecs", "1");
  const std::string specs = GetConfig("specs").CStr();
  EXPECT_NE(specs.find("<specs>"), std::string::npos) << specs;
  EXPECT_NE(specs.find("<MaxTextureSize>"), std::string::npos);
  EXPECT_EQ(specs.find("NoDX9"), std::string::npos);
  EXPECT_EQ(specs.find("MachineName"), std::string::npos) << "no diagnostics file yet";

  // "collectspecs" writes the diagnostics file into the folder it names;
  // the report copies it from the user folder.
  const std::string scratch = MakeScratchFolder("re50_specs");
  ASSERT_FALSE(scratch.empty());
  const char* folder = scratch.c_str();
  SetConfig("collectspecs", folder);
  SetFileRoots(folder, folder, folder);
  SetConfig("getspecs", "1");
  const std::string withDiagnostics = GetConfig("specs").CStr();
  for (const char* element : {"<MachineName>", "<OperatingSystem>", "<Memory>", "<CardName>",
                              "<DriverVersion>"}) {
    EXPECT_NE(withDiagnostics.find(element), std::string::npos) << element << withDiagnostics;
  }
  EXPECT_LT(withDiagnostics.find("<FVFCaps>"), withDiagnostics.find("<MachineName>"));
  SetFileRoots("", "", "");
  ClearConfig();
}

TEST(DeviceSpecs, ReportsTheDeviceFiguresInOrder) {
  TDeviceCaps caps;
  caps.maxTextureWidth = 4096;
  caps.maxTextureHeight = 2048;
  caps.pixelShaderVersion = PixelShaderVersion(3, 0);
  caps.vertexShaderVersion = VertexShaderVersion(3, 0);
  caps.maxSimultaneousTextures = 8;
  caps.maxPrimitiveCount = 1000;
  const std::string specs = GetDeviceSpecs(&caps).CStr();
  const char* const inOrder[] = {
      "<MaxTextureSize>4096x2048</MaxTextureSize>", "<PixelShaderMask>ffff0300</PixelShaderMask>",
      "<VertexShaderMask>fffe0300</VertexShaderMask>",
      "<MaxSimultaneousTextures>8</MaxSimultaneousTextures>",
      "<MaxPrimitiveCount>1000</MaxPrimitiveCount>", "<StretchRectFilterCaps>",
      "<TextureAddressCaps>", "<PrimitiveMiscCaps>", "<RasterCaps>", "<DevCaps>", "<FVFCaps>"};
  size_t position = 0;
  for (const char* element : inOrder) {
    const size_t found = specs.find(element, position);
    ASSERT_NE(found, std::string::npos) << element << " in " << specs;
    position = found;
  }
}

TEST(DeviceAcceptance, EachMissingCapabilityRejectsWithItsLogLine) {
  const std::string scratch = MakeScratchFolder("re50_accept");
  ASSERT_FALSE(scratch.empty());
  const char* folder = scratch.c_str();
  SetLogDirectory(folder);
  TDeviceCaps good;
  good.alphaCompareGreaterEqual = good.postPixelShaderBlending = good.wrapAndMip = true;
  good.renderTargetTextures = good.dynamicTextures = true;
  good.pixelShaderVersion = PixelShaderVersion(1, 4);
  good.vertexShaderVersion = VertexShaderVersion(1, 1);
  struct TCase {
    const char* what;
    bool TDeviceCaps::*missing;
    uint32_t pixelShader;
    const char* setting;
    bool accepted;
    const char* line;
  } const cases[] = {
      {"all there", nullptr, 0, nullptr, true, nullptr},
      {"no alpha test", &TDeviceCaps::alphaCompareGreaterEqual, 0, nullptr, false,
       "Device failed: No support for alpha test D3DCMP_GREATEREQUAL"},
      {"alpha test not needed", &TDeviceCaps::alphaCompareGreaterEqual, 0, "disablealphatest",
       true, nullptr},
      {"no blending", &TDeviceCaps::postPixelShaderBlending, 0, nullptr, false,
       "Device failed: No support for alpha blending."},
      {"no wrap", &TDeviceCaps::wrapAndMip, 0, nullptr, false,
       "Device failed: No support for texture wrapping and mipmapping."},
      {"no targets", &TDeviceCaps::renderTargetTextures, 0, nullptr, false,
       "Device failed: No support for render target textures."},
      {"no dynamic", &TDeviceCaps::dynamicTextures, 0, nullptr, false,
       "Device failed: No support for dynamic textures."},
      {"shaders needed and there", nullptr, 0, "needshaders", true, nullptr},
      {"pixel shader too old", nullptr, PixelShaderVersion(1, 1), "needshaders", false,
       "Device failed: No support for pixel shader 1.4."},
  };
  for (const TCase& c : cases) {
    TDeviceCaps caps = good;
    if (c.missing != nullptr) {
      caps.*(c.missing) = false;
    }
    if (c.pixelShader != 0) {
      caps.pixelShaderVersion = c.pixelShader;
    }
    if (c.setting != nullptr) {
      SetConfig(c.setting, "1");
    }
    EXPECT_EQ(TPlatform::OnIsDeviceAcceptable(caps, TBackBufferFormat::X8R8G8B8,
                                              TBackBufferFormat::X8R8G8B8, true, nullptr),
              c.accepted)
        << c.what;
    if (c.line != nullptr) {
      std::ifstream log(GetLogPath().CStr());
      const std::string text((std::istreambuf_iterator<char>(log)),
                             std::istreambuf_iterator<char>());
      EXPECT_NE(text.find(c.line), std::string::npos) << c.what;
    }
    ClearConfig();
  }
  EXPECT_FALSE(TPlatform::OnIsDeviceAcceptable(good, TBackBufferFormat::X8R8G8B8,
                                               TBackBufferFormat::Other, true, nullptr));
  EXPECT_FALSE(TPlatform::OnIsDeviceAcceptable(
      good, TBackBufferFormat::X8R8G8B8, TBackBufferFormat::X8R8G8B8, true,
      [](const TDeviceCaps&) { return false; }))
      << "no texture formats for the device";
  SetLogDirectory("");
}

}  // namespace
}  // namespace RE50
