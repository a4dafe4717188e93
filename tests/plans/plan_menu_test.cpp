// The plan briefing made by a screen table through the registered window
// types, over a slide file the test writes: the slide file's rules, the
// timeline of a show, typed text, the narration and the first-visit tip,
// the commands, the host character's talk and the restart after a focus
// loss.
#include <string>
#include <vector>

#include "core/ui/text_widget.h"
#include "game/audio/music_table.h"
#include "game/audio/sound_table.h"
#include "game/plans/plan_menu.h"
#include "game/plans/plan_slides.h"
#include "game/popup/popup_manager.h"
#include "game/session/app_state.h"
#include "game/ui/anim_button.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/vxm_character.h"
#include "tests/plans/plans_fixture.h"

using namespace RE50;

namespace {

constexpr const char* kSlides = R"(<slides>
  <other id="rules"><slide text="before the first show"/></other>
  <slideshow id="rules">
    <note text="before the first slide"/>
    <slide text="a" delay="12abc" vpos=""/>
    <picture text="b" cmd="" delay="x"/>
    <slide text="c" cmd="mystery" image="p.png" animation="main" vpos="40" delay="-5"/>
  </slideshow>
  <slideshow id="Rules"><slide text="another plan"/></slideshow>
  <extra id="rules"><slide text="d" cmd="talkoff"/></extra>
  <slideshow id="timeline">
    <slide text="one" delay="2000"/><slide text="two" delay="0"/><slide text="three" delay="1000"/>
  </slideshow>
  <slideshow id="typing"><slide text="abcdefghijklmnopqrstuvwxyz" delay="60000"/></slideshow>
  <slideshow id="lair"><slide text="hello" delay="60000"/></slideshow>
  <slideshow id="moon"><slide text="hello" delay="60000"/></slideshow>
  <slideshow id="restart"><slide text="first" delay="1000"/><slide text="second" delay="1000"/></slideshow>
  <slideshow id="reading"><slide text="twenty characters ok" delay="500"/><slide text="next" delay="500"/>
    <slide cmd="pause" delay="60000"/></slideshow>
  <slideshow id="talk"><slide cmd="wrentalkon" delay="60000"/></slideshow>
  <slideshow id="ending"><slide cmd="projectionon" delay="100"/><slide text="first" delay="100"/>
    <slide text="last" image="p.png" delay="100"/><slide cmd="talkoff" delay="100"/>
    <slide cmd="projectionoff" delay="100"/><slide cmd="pause" delay="300"/></slideshow>
  <slideshow id="commands">
    <slide text="look" cmd="mystery" image="p.png" animation="main" vpos="40" delay="100"/>
    <slide cmd="talkon" delay="100"/>
    <slide text="kept" delay="100"/>
    <slide cmd="wrentalkon" delay="100"/>
    <slide cmd="projectionoff" delay="100"/>
    <slide cmd="projectionon" delay="100"/>
    <slide text="no picture" delay="100"/>
    <slide cmd="talkoff" delay="100"/>
    <slide cmd="pause" delay="100"/>
  </slideshow>
</slides>)";

class PlanMenuTest : public PlansTest {
 protected:
  std::string SlidesFile() override { return kSlides; }
  void TearDown() override {
    gAppActive = true;
    PlansTest::TearDown();
  }

  // The briefing for the plan, with every part it looks for. Its first-visit
  // tip was read before unless `tipUnread` (the show waits for the tip).
  TPlanMenu* BuildBriefing(const char* plan, const char* textSpeed = "10", bool tipUnread = false,
                           const char* readMs = "0") {
    Session().SetCurrentPlan(plan);
    if (!tipUnread) GetPopupManager()->SetTipSeen("planscreen", true);
    Build(std::string("MakeDialog{ PlanMenu{ name='briefing', x=0, y=0, w=800, h=600, textspeed=") + textSpeed +
          ", readms=" + readMs + ", Window{ name='projection', w=100, h=100 },"
          " AnimSprite{ name='wren', animations={ {key='rest'} } },"
          " AnimSprite{ name='slide', animations={ {key='static', next='idle'} } },"
          " Text{ name='plantext', w=400, h=100, label='#' },"
          " VxmCharacter{ name='vxmcharacter', AnimSprite{ name='mouth', animations={ {key='talk'} } } },"
          " AnimButton{ name='continue', animations={ {key='normal'} } } } }");
    briefing = WindowCast<TPlanMenu>(Screen().FindChild("briefing"));
    EXPECT_NE(briefing, nullptr);
    return briefing;
  }
  template <class T>
  T* Part(const char* name) {
    return WindowCast<T>(briefing->FindChild(name));
  }
  std::string Typed() { return Part<TText>("plantext")->GetText().CStr(); }
  std::string ContinueLabel() { return Part<TAnimButton>("continue")->GetLabelText().CStr(); }

  TPlanMenu* briefing = nullptr;
};

TEST_F(PlanMenuTest, TheSlideFileRules) {
  const std::vector<TPlanSlide> slides = ReadPlanSlides(TPlanMenu::kSlidesFile, "rules");
  struct TExpected {
    const char* text;
    int32_t command, delay, vpos;
    const char* image;
  };
  const TExpected expected[] = {
      {"a", 0, 12, 0, ""}, {"b", 0, 0, 0, ""}, {"c", -1, -5, 40, "p.png"}, {"d", 2, 0, 0, ""}};
  ASSERT_EQ(slides.size(), std::size(expected));
  for (size_t i = 0; i < slides.size(); ++i) {
    EXPECT_STREQ(slides[i].text.CStr(), expected[i].text) << i;
    EXPECT_EQ(slides[i].command, expected[i].command) << i;
    EXPECT_EQ(slides[i].delay, expected[i].delay) << i;
    EXPECT_EQ(slides[i].vpos, expected[i].vpos) << i;
    EXPECT_STREQ(slides[i].image.CStr(), expected[i].image) << i;
  }
  EXPECT_STREQ(slides[2].animation.CStr(), "main");
  EXPECT_TRUE(ReadPlanSlides(TPlanMenu::kSlidesFile, "unknown").empty());
  EXPECT_TRUE(ReadPlanSlides("data/noslides.xml", "rules").empty());
  const char* const commands[] = {"slide",         "talkon",     "talkoff",     "projectionon",
                                  "projectionoff", "wrentalkon", "wrentalkoff", "pause"};
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(commands)); ++i) {
    EXPECT_EQ(PlanSlideCommandIndex(commands[i]), i) << commands[i];
  }
  for (const char* unknown : {"Pause", "", "slides"}) {
    EXPECT_EQ(PlanSlideCommandIndex(unknown), -1) << unknown;
  }
}

TEST_F(PlanMenuTest, AShowRunsToItsEndAndContinueBlinks) {
  BuildBriefing("timeline");
  EXPECT_EQ(briefing->Slides().size(), 3u);
  EXPECT_EQ(ContinueLabel(), "Skip");
  EXPECT_STREQ(GetMusicTable()->GetCurrentId().CStr(), "MAPMENU") << "PLANMENU leads there";
  EXPECT_STREQ(Session().GetCurrentLevel().CStr(), "");
  Step(50);  // the first tick
  EXPECT_EQ(briefing->SlideIndex(), 0u);
  EXPECT_STREQ(briefing->SlideText().CStr(), "one");
  Step(1950);
  EXPECT_EQ(briefing->SlideIndex(), 0u);
  Step(50);
  EXPECT_EQ(briefing->SlideIndex(), 1u) << "after two seconds";
  EXPECT_STREQ(briefing->SlideText().CStr(), "two");
  Step(50);
  EXPECT_EQ(briefing->SlideIndex(), 2u) << "one tick later";
  Step(950);
  EXPECT_EQ(briefing->SlideIndex(), 2u);
  Step(50);
  EXPECT_EQ(briefing->SlideIndex(), 3u) << "a second after the third slide";
  EXPECT_FALSE(briefing->IsFinished());
  EXPECT_EQ(ContinueLabel(), "Skip");
  Step(50);
  EXPECT_TRUE(briefing->IsFinished());
  EXPECT_EQ(ContinueLabel(), "Continue");
  EXPECT_GT(Part<TAnimButton>("continue")->GetAttentionTimer(), 0u);

  // The blink is renewed whenever it runs out, until the screen goes.
  Part<TAnimButton>("continue")->SetAttentionTimer(0);
  Step(50);
  EXPECT_GT(Part<TAnimButton>("continue")->GetAttentionTimer(), 0u);
}

// A line stays until its reader has typed and read it, and a click on the
// briefing shows a line whole, then moves on.
TEST_F(PlanMenuTest, ALineStaysForItsReaderAndAClickMovesOn) {
  struct TCase {
    const char* readMs;
    uint32_t hold;  // of the first line: 20 characters at 10 a second
  };
  const TCase cases[] = {{"0", 500}, {"70", 2000 + TPlanMenu::kLingerMs}, {"150", 3000 + TPlanMenu::kLingerMs}};
  for (const TCase& c : cases) {
    BuildBriefing("reading", "10", false, c.readMs);
    EXPECT_EQ(briefing->HoldMs(briefing->Slides()[0]), c.hold) << c.readMs;
    EXPECT_EQ(briefing->HoldMs(briefing->Slides()[2]), 60000u) << "a pause keeps its delay";
    Step(50);  // the first tick
    Step(c.hold - 50);
    EXPECT_EQ(briefing->SlideIndex(), 0u) << c.readMs;
    Step(100);
    EXPECT_EQ(briefing->SlideIndex(), 1u) << c.readMs;
  }
  BuildBriefing("reading", "10", false, "70");
  Step(50);
  Step(500);
  EXPECT_EQ(Typed(), "twent");
  Click(400, 300);  // on the room, not on a button
  Step(50);
  EXPECT_EQ(Typed(), "twenty characters ok") << "the line shows whole";
  EXPECT_EQ(briefing->SlideIndex(), 0u);
  Click(400, 300);
  Step(50);
  EXPECT_EQ(briefing->SlideIndex(), 1u) << "the next line";
  EXPECT_STREQ(briefing->SlideText().CStr(), "next");
}

TEST_F(PlanMenuTest, NoSlidesFinishAtTheFirstTickAndStillNarrate) {
  BuildBriefing("unknown");
  EXPECT_FALSE(briefing->IsFinished());
  Step(50);
  EXPECT_TRUE(briefing->IsFinished());
  EXPECT_EQ(ContinueLabel(), "Continue");
  Step(500);  // once the tip is gone (the fixture has no popup script: it ends at once)
  EXPECT_TRUE(briefing->IsNarrationStarted());
  EXPECT_STREQ(briefing->NarrationAlias().CStr(), "PLAN");
}

TEST_F(PlanMenuTest, TextTypesOutAtTheTextSpeed) {
  struct TCase {
    const char* speed;
    uint32_t after;
    const char* typed;
  };
  const TCase cases[] = {
      {"10", 1000, "abcdefghij"}, {"10", 350, "abc"}, {"10", 0, ""},
      {"25.9", 200, "abcde"},     {"-4", 1000, ""},   {"1000", 1000, "abcdefghijklmnopqrstuvwxyz"},
  };
  for (const TCase& c : cases) {
    BuildBriefing("typing", c.speed);
    Step(50);  // the first tick applies the slide
    Step(c.after);
    EXPECT_EQ(Typed(), c.typed) << c.speed << " after " << c.after;
  }
}

TEST_F(PlanMenuTest, TheNarrationWaitsForTheTipAndFallsBackToPlan) {
  std::vector<std::string> tips;
  GetPopupManager()->SetObserver([&](const TString& id, bool tip) {
    if (tip) tips.push_back(id.CStr());
  });
  GetPopupManager()->SetTipSeen("planscreen", false);
  BuildBriefing("lair", "10", true);
  EXPECT_EQ(tips, std::vector<std::string>{"planscreen"});
  // While the tip is up the show waits: nothing is typed or said.
  Step(500, 50, false);
  EXPECT_FALSE(briefing->IsNarrationStarted());
  EXPECT_EQ(Typed(), "");
  EXPECT_EQ(GetSoundTable()->InstanceCount("PLAN-lair"), 0u);
  // The popups' first update only lets the screen under them be drawn; the
  // second takes the tip, closed here.
  GetPopupManager()->Update();
  GetPopupManager()->Update();
  Step(50, 50, false);
  EXPECT_TRUE(briefing->IsNarrationStarted());
  EXPECT_STREQ(briefing->NarrationAlias().CStr(), "PLAN-lair");
  EXPECT_EQ(GetSoundTable()->InstanceCount("PLAN-lair"), 1u);
  EXPECT_TRUE(Part<TAnimSprite>("mouth")->IsShown()) << "the villain talks";
  EXPECT_EQ(Typed(), "") << "the line starts once the tip is gone";
  Step(500);
  EXPECT_EQ(Typed(), "hello");
  EXPECT_EQ(GetSoundTable()->InstanceCount("PLAN-lair"), 1u) << "once";

  // A plan without its own narration plays "PLAN".
  BuildBriefing("moon");
  Step(100);
  EXPECT_STREQ(briefing->NarrationAlias().CStr(), "PLAN");
  EXPECT_EQ(GetSoundTable()->InstanceCount("PLAN"), 1u);
}

TEST_F(PlanMenuTest, CommandsDriveThePartsAndUnknownOnesShowAPicture) {
  BuildBriefing("commands");
  auto* slide = Part<TAnimSprite>("slide");
  auto* mouth = Part<TAnimSprite>("mouth");
  TWindow* projection = briefing->FindChild("projection");
  mouth->SetShown(false);
  Step(50);
  // "mystery": a picture slide.
  EXPECT_TRUE(slide->IsShown());
  ASSERT_NE(slide->FindAnimation("idle"), nullptr);
  EXPECT_STREQ(slide->FindAnimation("idle")->texture.CStr(), "p.png");
  EXPECT_STREQ(slide->FindAnimation("idle")->animation.CStr(), "main");
  EXPECT_EQ(slide->FindAnimation("idle")->y, 40);
  EXPECT_STREQ(briefing->SlideText().CStr(), "look");
  Step(50);
  // The narration made the villain talk; "talkon" has to do it again.
  mouth->SetShown(false);
  Step(100);
  EXPECT_EQ(briefing->SlideIndex(), 1u);
  EXPECT_FALSE(slide->IsShown());
  EXPECT_TRUE(mouth->IsShown()) << "talkon";
  EXPECT_STREQ(briefing->SlideText().CStr(), "");
  Step(100);
  EXPECT_STREQ(briefing->SlideText().CStr(), "kept");
  EXPECT_FALSE(slide->IsShown()) << "no picture: hidden";
  Step(100);
  EXPECT_TRUE(briefing->IsWrenTalking());
  EXPECT_STREQ(briefing->SlideText().CStr(), "kept") << "wrentalkon keeps the text";
  Step(100);
  EXPECT_FALSE(projection->GetFlags() & kVisible);
  EXPECT_FALSE(projection->GetFlags() & kEnabled);
  EXPECT_STREQ(briefing->SlideText().CStr(), "");
  Step(100);
  EXPECT_TRUE(projection->GetFlags() & kVisible);
  EXPECT_TRUE(projection->GetFlags() & kEnabled);
  Step(100);
  EXPECT_STREQ(briefing->SlideText().CStr(), "no picture");
  Step(100);
  EXPECT_FALSE(mouth->IsShown()) << "talkoff";
  Step(100);
  EXPECT_EQ(briefing->SlideIndex(), 8u);
  // After the last line the show winds down and ends on it.
  EXPECT_STREQ(briefing->SlideText().CStr(), "no picture");
}

// The show ends on its last line and picture, beside its Continue: what
// follows the last line (the talk's end, the projection off, a pause) winds
// down without emptying the screen.
TEST_F(PlanMenuTest, TheShowEndsOnItsLastLine) {
  BuildBriefing("ending");
  auto* slide = Part<TAnimSprite>("slide");
  TWindow* projection = briefing->FindChild("projection");
  Step(50);
  for (int i = 0; i < 20 && briefing->SlideText() != TString("last"); ++i) Step(50);
  ASSERT_STREQ(briefing->SlideText().CStr(), "last");
  for (int i = 0; i < 20 && !briefing->IsFinished(); ++i) Step(100);
  ASSERT_TRUE(briefing->IsFinished());
  EXPECT_EQ(Typed(), "last");
  // Still its picture (the fixture has no such file, so the sprite itself
  // stays hidden).
  ASSERT_NE(slide->FindAnimation("idle"), nullptr);
  EXPECT_STREQ(slide->FindAnimation("idle")->texture.CStr(), "p.png");
  EXPECT_TRUE(projection->GetFlags() & kVisible);
  EXPECT_EQ(ContinueLabel(), "Continue");
}

TEST_F(PlanMenuTest, TheHostQueuesTalkOnlyFromItsDefault) {
  // Driven by hand: the host's own tick decides when it is back at its
  // default, the briefing's when to talk.
  BuildBriefing("talk");
  auto* wren = Part<TAnimSprite>("wren");
  timer.Advance(20);
  wren->OnTaskAnimate();
  ASSERT_TRUE(wren->IsPlayingDefault());
  // The first tick applies "wrentalkon" and, the host at its default,
  // queues a talk.
  briefing->OnTaskAnimate();
  ASSERT_TRUE(briefing->IsWrenTalking());
  std::vector<std::string> talks;
  for (int i = 0; i < 6; ++i) {
    timer.Advance(16);
    wren->OnTaskAnimate();
    const std::string current = wren->GetCurrentAnimation().CStr();
    ASSERT_EQ(current.rfind("talking", 0), 0u) << current;
    talks.push_back(current);
    // While the talk plays nothing more is queued, so the host comes back
    // to its default next.
    timer.Advance(16);
    briefing->OnTaskAnimate();
    briefing->OnTaskAnimate();
    wren->OnTaskAnimate();
    ASSERT_STREQ(wren->GetCurrentAnimation().CStr(), "rest") << i;
    briefing->OnTaskAnimate();
  }
  EXPECT_EQ(talks.size(), 6u);
}

TEST_F(PlanMenuTest, AFocusLossRestartsTheShowBeforeItsEndButNotAfter) {
  BuildBriefing("restart");
  Step(50);
  Step(1000);
  ASSERT_EQ(briefing->SlideIndex(), 1u);
  ASSERT_TRUE(briefing->IsNarrationStarted());
  gAppActive = false;
  Frame();  // the draw notices
  gAppActive = true;
  Step(50);
  EXPECT_EQ(briefing->SlideIndex(), 0u) << "from the first slide";
  EXPECT_STREQ(briefing->SlideText().CStr(), "first");
  EXPECT_TRUE(briefing->IsNarrationStarted()) << "the narration starts again";
  EXPECT_EQ(GetSoundTable()->InstanceCount("PLAN"), 2u);

  Step(2100);
  ASSERT_TRUE(briefing->IsFinished());
  const uint32_t index = briefing->SlideIndex();
  gAppActive = false;
  Frame();
  gAppActive = true;
  Step(100);
  EXPECT_TRUE(briefing->IsFinished());
  EXPECT_EQ(briefing->SlideIndex(), index);
  EXPECT_EQ(GetSoundTable()->InstanceCount("PLAN"), 2u);
}

}  // namespace
