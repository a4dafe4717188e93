// What the game's own widgets put on the screen, drawn with OpenGL under
// Xvfb through the engine's start-up and read back from the frame: still
// pictures of animated sprites placed by their corner, the game's pointer
// at the mouse, the map marker staying where the map put it, and the
// options slider's rail along the whole slider. Pictures and animations are
// the staged game assets.
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/image/image_codecs.h"
#include "core/platform/event.h"
#include "core/render/renderer.h"
#include "core/services/engine_services.h"
#include "core/ui/modal_window.h"
#include "core/ui/window.h"
#include "core/ui/window_manager.h"
#include "game/entry/window_types.h"
#include "game/hud/custom_cursor.h"
#include "game/ui/anim_sprite.h"
#include "platform/host/gfx/gfx_device.h"
#include "platform/renderer/renderer_impl.h"
#include "tests/engine/engine_fixture.h"

namespace RE50 {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScreenHeight = 600;

bool ScreenInit(const char* commandLine) {
  GetEngine()->SetDisplay(kScreenWidth, kScreenHeight, false, false, 0);
  return RecordInit(commandLine);
}

// One frame as the player sees it, 0xRRGGBB per pixel, row by row.
class TFrame {
 public:
  explicit TFrame(std::vector<uint32_t> pixels) : pixels_(std::move(pixels)) {}
  bool Empty() const { return pixels_.size() != static_cast<size_t>(kScreenWidth * kScreenHeight); }
  uint32_t At(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y * kScreenWidth + x)] & 0xFFFFFFu; }
  // Pixels of the rectangle that differ from the other frame's.
  int32_t ChangedIn(const TFrame& other, const TRect& rect) const {
    int32_t changed = 0;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
      for (int32_t x = rect.left; x < rect.right; ++x) {
        changed += At(x, y) != other.At(x, y) ? 1 : 0;
      }
    }
    return changed;
  }

 private:
  std::vector<uint32_t> pixels_;
};

class GameDrawingTest : public EngineTest {
 protected:
  // Copies staged game assets into the test's assets folder.
  void Stage(std::initializer_list<const char*> files) {
    for (const char* file : files) {
      fs::create_directories((AssetsFolder() / file).parent_path());
      fs::copy_file(fs::path(RE50_STAGED_ASSETS) / file, AssetsFolder() / file, fs::copy_options::overwrite_existing);
    }
  }
  // A picture of four coloured quarters.
  void WriteQuarters(const std::string& name, int32_t width, int32_t height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const bool right = x >= width / 2;
        const bool bottom = y >= height / 2;
        pixels[static_cast<size_t>(y * width + x)] =
            bottom ? (right ? 0xFFFFFFFFu : 0xFF0000FFu) : (right ? 0xFF00FF00u : 0xFFFF0000u);
      }
    }
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePng(pixels.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                          static_cast<size_t>(width) * 4, png));
    std::ofstream(AssetsFolder() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }

  // Runs the engine: the script makes the screen at the first update, and
  // made (when given) sees it before any window has ticked; then every
  // update moves the windows on and calls step with its number until step
  // answers true (or 600 updates have passed).
  void Play(const std::string& script, const std::function<bool(TWindowManager&, int)>& step,
            const std::function<void(TWindowManager&)>& made = nullptr) {
    bool done = false;
    GameRecord().quitAfterUpdates = 0;
    GameRecord().onUpdate = [&] {
      TWindowManager* manager = GetWindowManager(GetEngine());
      if (manager == nullptr) {
        PostQuit(1);
        return;
      }
      const int update = GameRecord().updates;
      if (update == 1) {
        if (manager->GetScreen() == nullptr) manager->SetScreen(new TScreen());
        RegisterGameWindowTypes(*manager);
        manager->RunScriptOnWindow(manager->GetScreen(), script.c_str());
        if (made) made(*manager);
        return;
      }
      manager->Update(0.016f);
      if (step(*manager, update) || update > 600) {
        done = update <= 600;
        PostQuit(0);
      }
    };
    LoadSettings();
    ASSERT_EQ(EngineMain("", 1, &ScreenInit, &RecordEvent, &RecordDraw, &RecordUpdate, &RecordShutdown, true), 0);
    EXPECT_TRUE(done) << "the screen never got ready";
  }

  static TFrame Draw(TWindowManager& manager) {
    manager.Invalidate();
    manager.Draw();
    std::vector<uint32_t> pixels;
    TRenderer::Instance().BackEnd().GetDevice()->ReadPixels(TRect(0, 0, kScreenWidth, kScreenHeight), pixels);
    return TFrame(std::move(pixels));
  }

  static TWindow* Find(TWindowManager& manager, const char* name) {
    TModalWindow* top = manager.GetTopModal();
    return top != nullptr ? top->FindChild(name) : nullptr;
  }

  static void MoveMouse(TWindowManager& manager, int32_t x, int32_t y) {
    TEvent event;
    event.type = kEventMouseMove;
    event.x = x;
    event.y = y;
    manager.HandleEvent(event);
  }
};

TEST_F(GameDrawingTest, AStillPictureStandsWithItsTopLeftCornerAtTheSpritesPlace) {
  WriteQuarters("quarters.png", 40, 30);
  TFrame frame({});
  Play("MakeDialog{ AnimSprite{ name='still', x=100, y=50, animations={ {key='idle', texture='quarters.png'} } } }",
       [&](TWindowManager& manager, int) {
         auto* sprite = CastToAnimSprite(Find(manager, "still"));
         if (sprite == nullptr || !sprite->GetShownSprite()) return false;
         frame = Draw(manager);
         return true;
       });
  ASSERT_FALSE(frame.Empty());
  // Each quarter where the script put the picture, and nothing up-left of it.
  EXPECT_EQ(frame.At(101, 51), 0xFF0000u);
  EXPECT_EQ(frame.At(138, 51), 0x00FF00u);
  EXPECT_EQ(frame.At(101, 78), 0x0000FFu);
  EXPECT_EQ(frame.At(138, 78), 0xFFFFFFu);
  for (const TPoint& outside : {TPoint(99, 49), TPoint(85, 40), TPoint(141, 81)}) {
    EXPECT_EQ(frame.At(outside.x, outside.y), 0u) << outside.x << "," << outside.y;
  }
}

TEST_F(GameDrawingTest, AStateWindowShowsOnlyTheChildOfItsState) {
  WriteQuarters("quarters.png", 40, 30);
  TFrame frame({});
  // The map's plan button: a locked plan shows only its lock, not the open
  // plan's button behind it.
  Play("MakeDialog{ StateWindow{ name='plan', x=100, y=50, w=40, h=30, default='hidden',"
       " AnimButton{ name='on', animations={ {key='normal', texture='quarters.png'} } },"
       " Window{ name='hidden', w=40, h=30 } } }",
       [&](TWindowManager& manager, int update) {
         TWindow* plan = Find(manager, "plan");
         auto* open = plan != nullptr ? CastToAnimSprite(plan->FindChild("on")) : nullptr;
         if (open == nullptr || update < 20) return false;
         frame = Draw(manager);
         return true;
       });
  ASSERT_FALSE(frame.Empty());
  EXPECT_EQ(frame.At(101, 51), 0u);
  EXPECT_EQ(frame.At(138, 78), 0u);
}

TEST_F(GameDrawingTest, TheGamesPointerIsDrawnAtTheMouse) {
  Stage({"cursor/animatedcustomcursor.xml", "cursor/animatedcustomcursor.png", "cursor/blank.png"});
  TCustomCursor* cursor = nullptr;
  TFrame before({});
  TFrame after({});
  Play("MakeDialog{ name='title' }", [&](TWindowManager& manager, int update) {
    if (cursor == nullptr) {
      // As the title menu makes it.
      cursor = new TCustomCursor();
      SetCustomCursor(cursor);
      manager.AddOverlayWindow(cursor);
      cursor->SetCursorImage("", TPoint(0, 0));
      return false;
    }
    if (update < 10) return false;
    before = Draw(manager);
    MoveMouse(manager, 400, 300);
    after = Draw(manager);
    manager.RemoveOverlayWindow(cursor);
    delete cursor;
    return true;
  });
  ASSERT_FALSE(before.Empty());
  ASSERT_FALSE(after.Empty());
  EXPECT_GT(after.ChangedIn(before, TRect(380, 280, 440, 340)), 100) << "no pointer at the mouse";
  EXPECT_EQ(after.ChangedIn(before, TRect(0, 0, kScreenWidth, 250)), 0);
  EXPECT_EQ(after.ChangedIn(before, TRect(0, 360, kScreenWidth, kScreenHeight)), 0);
}

TEST_F(GameDrawingTest, TheMapMarkerStaysWhereItWasPutWhileItsAnimationPlaysOn) {
  Stage({"images/map/marker.xml", "images/map/marker.png"});
  TFrame early({});
  TFrame late({});
  uint32_t placedAt = 0;
  Play("MakeDialog{ AnimSprite{ name='vxm', x=0, y=0, animations={"
       " {key='hover', texture='images/map/marker.xml', animation='main', default='1'} } } }",
       [&](TWindowManager& manager, int) {
         auto* marker = CastToAnimSprite(Find(manager, "vxm"));
         if (marker == nullptr || !marker->GetShownSprite()) return false;
         if (early.Empty()) early = Draw(manager);
         // Past the end of the animation's first round.
         if (GetTimer() - placedAt < 1500) return false;
         late = Draw(manager);
         return true;
       },
       [&](TWindowManager& manager) {
         // Where the map puts it as it opens, before the marker's first tick.
         if (auto* marker = CastToAnimSprite(Find(manager, "vxm"))) marker->SetRestingPosition(300, 200);
         placedAt = GetTimer();
       });
  for (const TFrame* frame : {&early, &late}) {
    ASSERT_FALSE(frame->Empty());
    int32_t atPlan = 0;
    int32_t atCorner = 0;
    for (int32_t y = 0; y < 64; ++y) {
      for (int32_t x = 0; x < 64; ++x) {
        atPlan += frame->At(300 + x, 200 + y) != 0 ? 1 : 0;
        atCorner += frame->At(x, y) != 0 ? 1 : 0;
      }
    }
    EXPECT_GT(atPlan, 400) << (frame == &early ? "first frame" : "after a round");
    EXPECT_EQ(atCorner, 0) << (frame == &early ? "first frame" : "after a round");
  }
}

TEST_F(GameDrawingTest, TheOptionsSliderRailRunsTheWholeLengthUnderTheKnob) {
  Stage({"images/menu/rail_cap.png", "images/menu/rail_mid.png", "images/menu/thumb_normal.png",
         "images/menu/thumb_hover.png"});
  TFrame frame({});
  TRect rect;
  // The options screen's slider.
  Play("MakeDialog{ Slider{ name='sfx', x=330, y=338, w=300, h=24, railtop='images/menu/rail_cap.png',"
       " railmid='images/menu/rail_mid.png', railbot='images/menu/rail_cap.png',"
       " sliderimage='images/menu/thumb_normal.png', sliderrollimage='images/menu/thumb_hover.png' } }",
       [&](TWindowManager& manager, int) {
         TWindow* slider = Find(manager, "sfx");
         if (slider == nullptr) return false;
         rect = slider->GetScreenRect();
         frame = Draw(manager);
         return true;
       });
  ASSERT_FALSE(frame.Empty());
  ASSERT_EQ(rect.Width(), 300);
  // Along the rail's middle line every column is lit: rail or knob.
  const int32_t middle = (rect.top + rect.bottom) / 2;
  int32_t dark = 0;
  for (int32_t x = rect.left + 2; x < rect.right - 2; ++x) {
    dark += frame.At(x, middle) == 0 ? 1 : 0;
  }
  EXPECT_EQ(dark, 0);
}

}  // namespace
}  // namespace RE50
