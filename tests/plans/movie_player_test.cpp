// The comic player with the game's movie screen script: Flash never starts
// here, so every comic shows its still picture on one "moviescreen" modal
// until it is clicked away; keys stay on the screen; a comic without its
// picture is passed over and never leaves the screen open.
#include <algorithm>
#include <string>
#include <vector>

#include "core/platform/event.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "game/audio/music_table.h"
#include "game/movie/movie_player.h"
#include "game/ui/anim_sprite.h"
#include "tests/plans/plans_fixture.h"
#include "tests/ui/ui_harness.h"

using namespace RE50;

namespace {

class MoviePlayerTest : public PlansTest {
 protected:
  bool WithGameScripts() override { return true; }
  void BeforeEngine() override {
    PlansTest::BeforeEngine();
    for (const char* name : {"one", "two"}) {
      WritePng(AssetsFolder() / "comics" / (std::string(name) + ".png"), 80, 60,
               [](int32_t, int32_t) { return 0xff404040u; });
    }
  }
  TMoviePlayer& Player() { return *GetMoviePlayer(); }
  // A frame of the game: the movie player's update, then the windows'.
  void GameFrame() {
    Player().Update();
    Step(50);
  }
  TModalWindow* MovieScreen() {
    for (TModalWindow* modal : Manager().ModalStack()) {
      if (modal->GetName() == TString("moviescreen")) return modal;
    }
    return nullptr;
  }
  size_t MovieScreens() {
    const std::vector<TModalWindow*> stack = Manager().ModalStack();
    return static_cast<size_t>(std::count_if(stack.begin(), stack.end(), [](TModalWindow* modal) {
      return modal->GetName() == TString("moviescreen");
    }));
  }
  std::string SpritePicture() {
    TModalWindow* screen = MovieScreen();
    TAnimSprite* sprite = screen != nullptr ? CastToAnimSprite(screen->FindChild("moviesprite")) : nullptr;
    return sprite != nullptr ? sprite->GetCurrentAnimation().CStr() : "";
  }
  // A click in the middle of the screen, as the player makes it.
  void ClickScreen() { Click(400, 300); }
};

TEST_F(MoviePlayerTest, TwoComicsPlayOneAfterTheOtherOnOneScreen) {
  TModalWindow* below = PushDialog("below");
  Player().QueueMovie("comics/one.swf", "comics/one.png", "INTROCOMIC", true);
  Player().QueueMovie("comics/two.swf", "comics/two.png", "NOSUCHMUSIC", true);
  GameFrame();
  ASSERT_NE(MovieScreen(), nullptr);
  EXPECT_EQ(Manager().GetTopModal(), MovieScreen());
  EXPECT_TRUE(Player().IsShowingPicture());
  EXPECT_STREQ(Player().ShownPicture().CStr(), "comics/one.png");
  EXPECT_STREQ(GetMusicTable()->GetCurrentId().CStr(), "INTROCOMIC");
  GameFrame();
  EXPECT_EQ(SpritePicture(), "comics/one.png");

  // Keys stay on the movie screen.
  Journal().clear();
  Key('A');
  Key(0x82);
  for (const std::string& entry : Journal()) {
    EXPECT_EQ(entry.find("OnKeyDown"), std::string::npos) << entry;
  }

  ClickScreen();
  GameFrame();
  GameFrame();
  EXPECT_EQ(MovieScreens(), 1u) << "the second comic on the same screen";
  EXPECT_STREQ(Player().ShownPicture().CStr(), "comics/two.png");
  EXPECT_EQ(SpritePicture(), "comics/two.png");
  EXPECT_TRUE(GetMusicTable()->GetCurrentId().IsEmpty()) << "an unknown music id plays none";

  ClickScreen();
  GameFrame();
  EXPECT_EQ(MovieScreen(), nullptr) << "closed after the second";
  EXPECT_EQ(Manager().GetTopModal(), below);
  EXPECT_FALSE(Player().IsPlaying());
}

TEST_F(MoviePlayerTest, AComicWithoutItsPictureIsPassedOver) {
  PushDialog("below");
  // Missing first: the next comic shows.
  Player().QueueMovie("comics/gone.swf", "comics/gone.jpg", "", true);
  Player().QueueMovie("comics/two.swf", "comics/two.png", "", true);
  GameFrame();
  GameFrame();
  ASSERT_NE(MovieScreen(), nullptr);
  EXPECT_STREQ(Player().ShownPicture().CStr(), "comics/two.png");
  const std::vector<std::string> log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Movie comics/gone.swf: it cannot play and its picture \"comics/gone.jpg\" is missing, passed over"),
            log.end());

  // Missing last: after the click on the one before, the screen closes.
  Player().QueueMovie("comics/none.swf", "", "", true);
  ClickScreen();
  GameFrame();
  GameFrame();
  EXPECT_EQ(MovieScreen(), nullptr);
  EXPECT_FALSE(Player().IsPlaying());

  // Alone and missing: the screen it opened closes at once.
  Player().QueueMovie("comics/gone.swf", "comics/gone.jpg", "", true);
  GameFrame();
  GameFrame();
  EXPECT_EQ(MovieScreen(), nullptr);
  EXPECT_EQ(Player().QueueSize(), 0u);
  Journal().clear();
  Key('A');
  EXPECT_FALSE(Journal().empty()) << "keys reach the game again";
}

}  // namespace
