// The villain character made by a screen table, its parts stepped by hand
// on the engine clock: which parts animate on which step, the face turning
// back, a missing face and the mouth switched by "vxm-talk-on".
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "game/entry/window_types.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/game_message.h"
#include "game/ui/vxm_character.h"
#include "tests/plans/plans_fixture.h"

using namespace RE50;

namespace {

class VxmCharacterTest : public PlansTest {
 protected:
  TVxmCharacter* BuildCharacter(const std::set<std::string>& parts) {
    holder = AddRec(&Screen(), "holder", TRect(0, 0, 400, 400));
    std::string children;
    for (const std::string& part : parts) {
      children += "AnimSprite{ name='" + part + "' }, ";
    }
    Manager().RunScriptOnWindow(holder, ("MakeDialog{ VxmCharacter{ name='vxm', " + children + "} }").c_str());
    character = WindowCast<TVxmCharacter>(holder->FindChild("vxm"));
    EXPECT_NE(character, nullptr);
    return character;
  }
  TAnimSprite* Part(const char* name) { return CastToAnimSprite(character->FindChild(name)); }
  // One step of the character after ms, then each present part takes the
  // name it was given (its default "" when none).
  void StepCharacter(uint32_t ms) {
    timer.Advance(ms);
    character->OnTaskAnimate();
    for (const char* name : {"hands", "mouth", "eyes", "eyebrows", "face", "glitch"}) {
      if (TAnimSprite* part = Part(name)) {
        part->OnTaskAnimate();
      }
    }
  }
  std::string Current(const char* name) { return Part(name)->GetCurrentAnimation().CStr(); }

  TRecWindow* holder = nullptr;
  TVxmCharacter* character = nullptr;
};

const std::set<std::string> kAllParts = {"hands", "mouth", "eyes", "eyebrows", "face", "glitch"};

TEST_F(VxmCharacterTest, NothingMovesOnTheFirstStepAndEveryPartOnTheSecond) {
  BuildCharacter(kAllParts);
  StepCharacter(0);
  for (const char* name : {"hands", "eyes", "eyebrows", "face", "glitch"}) {
    EXPECT_EQ(Current(name), "") << name;
  }
  StepCharacter(TVxmCharacter::kTickPeriodMs);
  EXPECT_EQ(Current("hands"), "wiggle");
  EXPECT_TRUE(Current("face") == "side" || Current("face") == "front") << Current("face");
  EXPECT_TRUE((std::set<std::string>{"glitch", "glitch2", "glitch3", "glitch4"}.count(Current("glitch")))) << Current("glitch");
  EXPECT_TRUE((std::set<std::string>{"raised", "normal", "off"}.count(Current("eyebrows")))) << Current("eyebrows");
  EXPECT_TRUE(Current("eyes") == "blink" || Current("eyes") == "") << Current("eyes");
  EXPECT_EQ(Current("mouth"), "") << "the mouth only shows and hides";

  // Right after firing, the timers wait: the hands for five seconds at
  // least.
  Part("hands")->QueueAnimation("rest");
  Part("hands")->OnTaskAnimate();
  for (int i = 0; i < 99; ++i) {
    StepCharacter(TVxmCharacter::kTickPeriodMs);
    ASSERT_EQ(Current("hands"), "") << "step " << i;
  }
}

TEST_F(VxmCharacterTest, ASidewaysFaceAlwaysTurnsBackToTheFront) {
  BuildCharacter(kAllParts);
  StepCharacter(0);
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::srand(seed);
    Part("face")->QueueAnimation("side");
    Part("face")->OnTaskAnimate();
    // Longer than any timer: the face fires on this step.
    StepCharacter(6000);
    EXPECT_EQ(Current("face"), "front") << "seed " << seed;
  }
}

TEST_F(VxmCharacterTest, ACharacterWithoutAFaceStillBlinksWigglesAndGlitches) {
  BuildCharacter({"hands", "eyes", "glitch"});
  StepCharacter(0);
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    StepCharacter(TVxmCharacter::kTickPeriodMs * 20);
    for (const char* name : {"hands", "eyes", "glitch"}) {
      seen.insert(std::string(name) + " " + Current(name));
    }
  }
  EXPECT_TRUE(seen.count("eyes blink"));
  EXPECT_TRUE(seen.count("hands wiggle"));
  EXPECT_TRUE(seen.count("glitch glitch") || seen.count("glitch glitch2") || seen.count("glitch glitch3") ||
              seen.count("glitch glitch4"));
}

TEST_F(VxmCharacterTest, TalkShowsAndHidesTheMouthAndTheMessageTravelsOn) {
  BuildCharacter(kAllParts);
  TAnimSprite* mouth = Part("mouth");
  struct TCase {
    const char* name;
    int32_t value;
    bool shown;
  };
  const TCase cases[] = {{"vxm-talk-on", 1, true},  {"vxm-talk-on", 0, false}, {"vxm-talk-on", -3, true},
                         {"vxm-talk-off", 0, true}, {"vxm-talk-on", 0, false}, {"other", 1, false}};
  for (const TCase& c : cases) {
    Journal().clear();
    SendGeneralMsg(character, c.name, c.value);
    EXPECT_EQ(mouth->IsShown(), c.shown) << c.name << " " << c.value;
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), std::string("holder OnMessage 0:TGeneralMsg")),
              Journal().end())
        << "reached the ancestor: " << c.name;
  }
  // Without a mouth the message still passes.
  BuildCharacter({"hands"});
  Journal().clear();
  SendGeneralMsg(character, "vxm-talk-on", 1);
  EXPECT_FALSE(Journal().empty());
}

}  // namespace
