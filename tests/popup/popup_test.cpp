// The popup manager as the game wires it: the popup dialog opened from
// "scripts/popup.lua" by the game's update callback, fades, queues and
// chains, the buttons' labels and places, the popup's place on the screen,
// seen tips kept with the player, and the cases where windows are missing.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/files/name_map.h"
#include "core/ui/button.h"
#include "core/ui/modal_window.h"
#include "core/ui/rich_text.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"
#include "game/session/app_state.h"
#include "game/session/game_session.h"
#include "game/ui/anim_sprite.h"
#include "tests/popup/popup_fixture.h"

namespace RE50 {
namespace {

// With no slot, the request's answer is not observed by the case.
TPopupRequest Request(const char* msg, std::shared_ptr<int32_t> slot = nullptr) {
  TPopupRequest request;
  request.msg = msg;
  request.result = std::move(slot);
  return request;
}

bool Shown(TWindow* window) {
  // Both bits must be set: a button that is visible but disabled does not count as shown.
  return window != nullptr && (window->GetFlags() & (kEnabled | kVisible)) == (kEnabled | kVisible);
}

TEST_F(PopupTest, TwoQueuedPopupsShareOneDialogAndOpen300MsApart) {
  auto first = std::make_shared<int32_t>(-1);
  auto second = std::make_shared<int32_t>(-1);
  Popups().Enqueue(Request("#one", first), false);
  Popups().Enqueue(Request("#two", second), false);
  EXPECT_EQ(*first, kPopupQueued);
  EXPECT_EQ(*second, kPopupQueued);

  // SetUp has already run the manager's first update, so this frame opens the popup at once.
  Step(10);
  ASSERT_TRUE(Popups().IsShowing());
  TModalWindow* dialog = Manager().GetTopModal();
  ASSERT_NE(dialog, &Screen());
  EXPECT_EQ(Popups().GetDialog(), dialog);
  EXPECT_STREQ(dialog->GetName().CStr(), "popupdlg");
  EXPECT_EQ(*first, kPopupShown);
  EXPECT_EQ(Played("POPUP-IN"), 1u);
  EXPECT_EQ(Popups().GetState(), TPopupManager::kFadingIn);
  ASSERT_NE(Body(), nullptr);
  EXPECT_STREQ(Body()->GetText().CStr(), "one");
  EXPECT_FLOAT_EQ(Body()->GetAlpha(), 0.0f);
  // The fade-in is linear over 300 ms: alpha is 0 at the open, 0.5 after 150 ms, and 1 with the
  // state kShown after 300 ms.
  Step(150);
  EXPECT_FLOAT_EQ(Body()->GetAlpha(), 0.5f);
  Step(150);
  EXPECT_EQ(Popups().GetState(), TPopupManager::kShown);
  EXPECT_FLOAT_EQ(Body()->GetAlpha(), 1.0f);

  Lua("ClosePopup(2)");
  // ClosePopup starts the fade-out and plays POPUP-OUT at once. The answer reaches the slot only
  // once the fade ends, 300 ms later.
  EXPECT_EQ(Popups().GetState(), TPopupManager::kFadingOut);
  EXPECT_EQ(Played("POPUP-OUT"), 1u);
  Step(300);
  EXPECT_EQ(*first, kPopupButton2);
  EXPECT_FALSE(Popups().IsShowing());
  EXPECT_EQ(Popups().QueueSize(), 1u);
  EXPECT_EQ(Manager().GetTopModal(), dialog) << "the dialog stays for the next popup";

  // The next popup waits 300 ms from the close: still shut at 299 ms and open at 300 ms, in the
  // same dialog.
  Step(299);
  EXPECT_FALSE(Popups().IsShowing());
  Step(1);
  ASSERT_TRUE(Popups().IsShowing());
  EXPECT_EQ(ShownMsg(), "#two");
  EXPECT_EQ(Popups().GetDialog(), dialog);
  EXPECT_EQ(Played("POPUP-IN"), 2u);

  ShowNext();
  CloseWith(1);
  EXPECT_EQ(*second, kPopupButton1);
  EXPECT_EQ(Popups().QueueSize(), 0u);
  // After the last answer, one more frame pops the dialog and leaves the screen on top.
  Step(10);
  EXPECT_EQ(Manager().GetTopModal(), &Screen()) << "popped after the last popup";
  EXPECT_FALSE(Popups().IsDialogOpen());
}

// The program's first picture comes without the popup waiting for it (it
// would fade in from nothing there): it opens on the next update.
TEST_F(PopupTest, TheFirstUpdateOpensNoPopupTheNextDoes) {
  // A newly loaded manager has not had its first update yet, which is the case this test checks.
  DestroyPopupManager();
  TPopupManager::Load("data/popupdata.xml");
  ASSERT_NE(GetPopupManager(), nullptr);
  auto shown = std::make_shared<int32_t>(-1);
  Popups().Enqueue(Request("#one", shown), false);
  Step(10);
  EXPECT_FALSE(Popups().IsShowing());
  EXPECT_EQ(*shown, kPopupQueued);
  EXPECT_EQ(Played("POPUP-IN"), 0u);
  Step(10);
  EXPECT_TRUE(Popups().IsShowing());
  EXPECT_EQ(*shown, kPopupShown);
  EXPECT_EQ(Played("POPUP-IN"), 1u);
}

TEST_F(PopupTest, AnUrgentRequestWaitsForThePopupOnScreen) {
  auto first = std::make_shared<int32_t>(-1);
  auto urgent = std::make_shared<int32_t>(-1);
  Popups().Enqueue(Request("#one", first), false);
  Popups().Enqueue(Request("#later"), false);
  ShowNext();
  // The urgent request goes ahead of "#later" but does not replace the popup already on screen.
  Popups().Enqueue(Request("#urgent", urgent), true);
  EXPECT_EQ(ShownMsg(), "#one");
  CloseWith(2);
  EXPECT_EQ(*first, kPopupButton2) << "the answer goes to the popup that was shown";
  EXPECT_EQ(*urgent, kPopupQueued);
  ShowNext();
  EXPECT_EQ(ShownMsg(), "#urgent") << "before the one queued earlier";
  CloseWith(1);
  EXPECT_EQ(*urgent, kPopupButton1);
  ShowNext();
  EXPECT_EQ(ShownMsg(), "#later");
}

TEST_F(PopupTest, ClosingDuringTheFadeInIsIgnored) {
  Popups().Enqueue(Request("#one"), false);
  Step(10);
  Step(100);
  // ClosePopup returns 0 during the fade-in and changes nothing. POPUP-OUT stays unplayed and the
  // fade finishes on time.
  Lua("assert(ClosePopup(1) == 0)");
  EXPECT_EQ(Popups().GetState(), TPopupManager::kFadingIn);
  EXPECT_EQ(Played("POPUP-OUT"), 0u);
  Step(200);
  EXPECT_EQ(Popups().GetState(), TPopupManager::kShown);
  // Nothing on screen at all: nothing happens either.
  CloseWith(1);
  Step(10);
  // By now the popup has closed and nothing is queued. A close does nothing, so POPUP-OUT is still
  // counted once.
  Lua("ClosePopup(1)");
  EXPECT_EQ(Popups().GetState(), TPopupManager::kIdle);
  EXPECT_EQ(Played("POPUP-OUT"), 1u);
}

TEST_F(PopupTest, NothingFadesOrOpensWhileTheGameIsInactive) {
  Popups().Enqueue(Request("#one"), false);
  // While the game is inactive, no popup opens, and one already fading keeps its alpha until the
  // game is active again.
  gAppActive = false;
  Run(1000);
  EXPECT_FALSE(Popups().IsShowing());
  gAppActive = true;
  Step(10);
  ASSERT_TRUE(Popups().IsShowing());
  Step(100);
  const float alpha = Body()->GetAlpha();
  gAppActive = false;
  Run(1000);
  EXPECT_FLOAT_EQ(Body()->GetAlpha(), alpha);
  EXPECT_EQ(Popups().GetState(), TPopupManager::kFadingIn);
}

class PopupChainTest : public PopupTest {
 protected:
  PopupChainTest() {
    // a, b and c form a chain linked by next and prev, z stands alone, and tipa's message is a
    // string id.
    definitions =
        "<p id='a' msg='#a' next='b'/><p id='b' msg='#b' prev='a' next='c'/><p id='c' msg='#c' prev='b'/>"
        "<p id='z' msg='#z'/><p id='tipa' msg='TIP_A'/>";
  }
  // Presses the button with the mouse, as the player does.
  void Press(int32_t number) {
    TButton* button = Button(number);
    ASSERT_TRUE(Shown(button)) << number;
    // Clicks the middle of the button's screen rectangle. Step(10) delivers the click, and the run
    // that follows covers the fade-out.
    const TRect rect = button->GetScreenRect();
    Click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    Step(10);
    Run(300);
  }
};

TEST_F(PopupChainTest, AskPopupAnswersWithTheButtonThatClosedIt) {
  Lua("gTicket = AskPopup('z')");
  Lua("gUnknown = AskPopup('no-such-popup')");
  Lua("gBefore = PopupAnswer(gTicket)");
  ShowNext();
  EXPECT_EQ(ShownMsg(), "#z");
  Lua("gShown = PopupAnswer(gTicket)");
  CloseWith(2);
  Lua("gAnswer = PopupAnswer(gTicket) gAgain = PopupAnswer(gTicket)");
  Lua("gSeen = table.concat({ gUnknown, gBefore, gShown, gAnswer, gAgain }, ' ')");
  // Unknown id: no ticket; queued, shown, closed with button 2; then the
  // ticket is forgotten.
  EXPECT_EQ(LuaGlobalText("gSeen"), "0 0 1 3 -1");
}


TEST_F(PopupChainTest, AChainGoesOnBeforeOtherPopupsBackAndEnds) {
  Popups().ShowPopupById("a", false);
  Popups().ShowPopupById("z", false);
  // An unknown id queues nothing, so the count stays at 2.
  Popups().ShowPopupById("nosuch", false);
  EXPECT_EQ(Popups().QueueSize(), 2u);
  // Button 1 goes to next, button 3 goes back, and button 2 on b ends the chain, after which z
  // shows. The trace is a→b→a→b→c→b, then z.
  const std::vector<std::pair<int32_t, std::string>> presses = {
      {1, "#b"}, {3, "#a"}, {1, "#b"}, {1, "#c"}, {3, "#b"}, {2, "#z"}};
  ShowNext();
  EXPECT_EQ(ShownMsg(), "#a");
  for (const auto& [button, then] : presses) {
    Press(button);
    ShowNext();
    EXPECT_EQ(ShownMsg(), then) << "after button " << button;
  }
  // z is on screen and still counts in the queue: a popup leaves the queue only when it closes.
  EXPECT_EQ(Popups().QueueSize(), 1u);
}

TEST_F(PopupChainTest, ShowPopupFromLuaQueuesADefinition) {
  // The unknown id is ignored, so only z is queued.
  Lua("ShowPopup('z') ShowPopup('nosuch')");
  EXPECT_EQ(Popups().QueueSize(), 1u);
  ShowNext();
  EXPECT_EQ(ShownMsg(), "#z");
}

TEST_F(PopupChainTest, ATipShowsOncePerPlayerUnlessForced) {
  TGameSession* session = GetGameSession();
  Popups().ShowTip("tipa", false);
  // The second plain call is skipped because tipa is already seen. The forced call below queues it
  // again.
  Popups().ShowTip("tipa", false);
  EXPECT_EQ(Popups().QueueSize(), 1u);
  EXPECT_STREQ(session->GetTips().CStr(), "tipa,");
  Popups().ShowTip("tipa", true);
  EXPECT_EQ(Popups().QueueSize(), 2u);
  // An unknown id shows nothing and is recorded all the same.
  Popups().ShowTip("nosuch", false);
  EXPECT_EQ(Popups().QueueSize(), 2u);
  // The tips text is kept sorted, so nosuch comes before tipa. SetTipSeen with false removes an id
  // from it.
  EXPECT_STREQ(session->GetTips().CStr(), "nosuch,tipa,");
  Popups().SetTipSeen("nosuch", false);
  EXPECT_STREQ(session->GetTips().CStr(), "tipa,");
  ShowNext();
  EXPECT_STREQ(Body()->GetText().CStr(), "Tip a") << "a label shows its text";
}

// A tip is marked seen as it is queued, but the store writes that when the
// tip opens: the title queues its first tip while it is built, before its
// first picture, which no commit should wait for.
TEST_F(PopupChainTest, ASeenTipReachesTheStoreWhenItOpens) {
  const auto storeWrites = [] {
    // SQLite's file change counter, big-endian at byte 24.
    std::ifstream file(RE50::ResolvePath("user:prefsdb.dat", false).CStr(), std::ios::binary);
    unsigned char bytes[28] = {};
    file.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    return (uint32_t{bytes[24]} << 24) | (uint32_t{bytes[25]} << 16) | (uint32_t{bytes[26]} << 8) | bytes[27];
  };
  const uint32_t before = storeWrites();
  // A counter above 0 shows the store file exists and has been written, so the comparisons below
  // measure new writes.
  ASSERT_GT(before, 0u);
  Popups().ShowTip("tipa", false);
  EXPECT_STREQ(GetGameSession()->GetTips().CStr(), "tipa,");
  // Queuing the tip marks it in the session but does not write the store yet.
  EXPECT_EQ(storeWrites(), before);
  ShowNext();
  EXPECT_EQ(ShownMsg(), "TIP_A");
  EXPECT_EQ(storeWrites(), before + 1);
  // Marking by hand writes at once.
  Popups().SetTipSeen("tipb", true);
  EXPECT_EQ(storeWrites(), before + 2);
}

TEST_F(PopupTest, TheTipsTextReadsIdsEachFollowedByAComma) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a,b,", "a,b,"}, {"a,b", "a,"}, {",,a,", "a,"}, {"", ""}, {",", ""}, {"b,a,b,", "a,b,"}};
  for (const auto& [stored, joined] : cases) {
    Popups().ParseTips(stored.c_str());
    EXPECT_EQ(std::string(Popups().JoinTips().CStr()), joined) << stored;
  }
}

class PopupPlacementTest : public PopupTest {
 protected:
  PopupPlacementTest() {
    // The default size is the 300 x 200 popup. "small" picks the 200 x 100 state window.
    definitions =
        "<p id='br' v='bottom' h='right'/><p id='tl' v='top' h='left'/><p id='c'/><p id='bc' v='bottom'/>"
        "<p id='small' size='popup-small' v='middle' h='right'/>";
  }
};

TEST_F(PopupPlacementTest, APopupIsPlacedOnThe800By600Screen) {
  struct TCase {
    const char* id;
    TRect rect;
  };
  // On the 800 x 600 screen, the centre of a 300 x 200 popup is at ((800-300)/2, (600-200)/2),
  // that is (250, 200). The small popup at middle right is at (800-200, (600-100)/2), that is
  // (600, 250).
  const TCase cases[] = {{"br", TRect(500, 400, 800, 600)}, {"tl", TRect(0, 0, 300, 200)},
                         {"c", TRect(250, 200, 550, 400)},  {"bc", TRect(250, 400, 550, 600)},
                         {"small", TRect(600, 250, 800, 350)}};
  for (const TCase& c : cases) {
    Popups().ShowPopupById(c.id, false);
    ShowNext();
    ASSERT_NE(Popups().GetPopupWindow(), nullptr) << c.id;
    EXPECT_EQ(Describe(Popups().GetPopupWindow()->GetRect()), Describe(c.rect)) << c.id;
    CloseWith(1);
  }
}

class PopupButtonTest : public PopupTest {
 protected:
  PopupButtonTest() {
    // Single has one button. A definition with cancel adds a Cancel button, one with next shows
    // Next in place of OK, and one with prev adds Back as button 3.
    definitions =
        "<p id='single'/><p id='cancelnext' cancel='1' next='single'/><p id='middle' prev='single' next='single'/>"
        "<p id='last' prev='single'/><p id='labelled' label1='#Go' label2='no' cancel='1'/>";
  }
};

TEST_F(PopupButtonTest, ButtonsTakeSlotsFromTheRightWithTheirLabels) {
  struct TCase {
    const char* id;
    int32_t slots;
    const char* labels[3];  // null: hidden
  };
  const TCase cases[] = {
      {"single", 1, {"OK", nullptr, nullptr}},
      {"cancelnext", 3, {"Next", "Cancel", nullptr}},
      {"middle", 3, {"Next", "Done", "Back"}},
      {"last", 2, {"Done", nullptr, "Back"}},
      {"labelled", 2, {"Go", "No", nullptr}},
  };
  for (const TCase& c : cases) {
    Popups().ShowPopupById(c.id, false);
    ShowNext();
    // The 300-wide wrapper is split into one slot per button, filled from the right. A slot's left
    // edge is its centre minus half the 60 button width. With three slots the pitch is 100 and the
    // left edges are 220, 120 and 20. With one slot they are 300-150-30 = 120.
    const int32_t pitch = 300 / c.slots;
    int32_t slot = 0;
    for (int32_t i = 0; i < 3; ++i) {
      TButton* button = Button(i + 1);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(Shown(button), c.labels[i] != nullptr) << c.id << " button " << i + 1;
      if (c.labels[i] == nullptr) {
        continue;
      }
      EXPECT_STREQ(button->GetLabel().CStr(), c.labels[i]) << c.id;
      EXPECT_EQ(button->GetRect().left, 300 - pitch / 2 - pitch * slot - 30) << c.id << " button " << i + 1;
      EXPECT_EQ(button->GetRect().top, 10) << c.id;
      ++slot;
    }
    CloseWith(2);
    Popups().ParseTips("");
    // Closing with button 2 can still leave chained popups queued, for example "single" after
    // "cancelnext". They are drained so the next case opens its own popup first.
    while (Popups().QueueSize() > 0) {
      ShowNext();
      CloseWith(2);
    }
  }
}

class PopupLayoutTest : public PopupTest {
 protected:
  PopupLayoutTest() {
    definitions =
        "<p id='pic' msg='#body' title='#Title' image='pic.png' himage='left' vimage='top' imageborder=''"
        " htext='right' vtext='bottom' arrow='up' arrowx='120' arrowy='40'/>"
        "<p id='plain' msg='#plain' shade='0'/><p id='missing' size='nosuch' next='plain'/>";
  }
};

TEST_F(PopupLayoutTest, APictureTakesItsSpaceFromTheBodyAndTheArrowPoints) {
  Popups().ShowPopupById("pic", false);
  ShowNext();
  TWindow* popup = Popups().GetPopupWindow();
  auto* picture = CastToAnimSprite(popup->FindChild("popupimage"));
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->IsShown());
  EXPECT_EQ(picture->GetWidth(), 40);
  EXPECT_EQ(picture->GetHeight(), 30);
  auto* title = WindowCast<TText>(popup->FindChild("popuptitle"));
  EXPECT_STREQ(title->GetText().CStr(), "Title");
  // The wrapper is 280 x 150 at (10, 10), the body at (12, 14); the title
  // takes 20, the picture 40 on the left and 30 plus twice the border of 5
  // on top.
  TText* body = Body();
  // Horizontally, the body moves from 12 to 52 and narrows from 280 to 240. Vertically, the 150
  // height loses 20 for the title and 40 for the picture with its borders, leaving 90.
  EXPECT_EQ(Describe(body->GetRect()), Describe(TRect(52, 60, 52 + 240, 60 + 90)));
  ASSERT_NE(body->GetRichText(), nullptr);
  // The low four bits of the rich text flags hold the alignment, taken from htext and vtext.
  EXPECT_EQ(body->GetRichText()->GetFlags() & 0xf, kHAlignRight | kVAlignBottom);
  auto* arrow = CastToAnimSprite(Popups().GetDialog()->FindChild("arrow"));
  ASSERT_NE(arrow, nullptr);
  EXPECT_TRUE(arrow->IsShown());
  EXPECT_STREQ(arrow->GetDefaultAnimation().CStr(), "DoAnimUp");
  CloseWith(1);

  Popups().ShowPopupById("plain", false);
  ShowNext();
  // With nothing queued after "pic", the dialog was popped, so the arrow is looked up again in the
  // dialog built for "plain".
  arrow = CastToAnimSprite(Popups().GetDialog()->FindChild("arrow"));
  ASSERT_NE(arrow, nullptr) << "in the new dialog";
  EXPECT_FALSE(arrow->IsShown());
  EXPECT_FALSE(Popups().GetDialog()->FindChild("shade")->GetFlags() & kVisible);
  EXPECT_FALSE(CastToAnimSprite(Popups().GetPopupWindow()->FindChild("popupimage"))->IsShown());
}

// One popup window serves one request after another: a body moved aside
// for a picture stands where the script put it again for the next popup,
// and the next picture moves it from there, not further.
TEST_F(PopupLayoutTest, EachPopupLaysItsBodyOutFromWhereTheScriptPutIt) {
  // Queued together, they share the dialog and its popup window.
  for (const char* id : {"pic", "plain", "pic", "plain"}) Popups().ShowPopupById(id, false);
  // Each round checks the moved body for "pic", then the unmoved one for "plain" in the same
  // window. The second round shows the body was restored, not moved further.
  for (int round = 0; round < 2; ++round) {
    ShowNext();
    EXPECT_EQ(Describe(Body()->GetRect()), Describe(TRect(52, 60, 52 + 240, 60 + 90))) << "round " << round;
    CloseWith(1);
    ShowNext();
    EXPECT_EQ(Describe(Body()->GetRect()), Describe(TRect(12, 14, 12 + 280, 14 + 150))) << "round " << round;
    CloseWith(1);
  }
}

TEST_F(PopupLayoutTest, APopupWithoutItsWindowEndsAtOnceAndTheQueueGoesOn) {
  auto slot = std::make_shared<int32_t>(-1);
  // The request is copied from the definition so that a result slot can be attached. The "missing"
  // definition names a size window the script does not have.
  TPopupRequest missing = *Popups().FindPopup("missing");
  missing.result = slot;
  Popups().Enqueue(missing, false);
  Popups().ShowPopupById("pic", false);
  Step(10);
  // It ends without a button, so the slot stays at kPopupShown. Its next link to "plain" is
  // dropped, and only "pic" remains queued.
  EXPECT_EQ(*slot, kPopupShown) << "closed without a button";
  EXPECT_EQ(Popups().QueueSize(), 1u) << "its chain is not followed";
  EXPECT_FALSE(Popups().IsShowing());
  EXPECT_NE(IndexOf(Log(), "Popups: the popup dialog has no window nosuch in its popup-choice state window"), -1);
  ShowNext();
  EXPECT_EQ(ShownMsg(), "#body");
}

TEST_F(PopupLayoutTest, ADialogClosedUnderAPopupIsForgotten) {
  auto slot = std::make_shared<int32_t>(-1);
  Popups().Enqueue(Request("#one", slot), false);
  Popups().ShowPopupById("plain", false);
  ShowNext();
  // The dialog is popped under the shown popup. On the next frame the manager ends that request
  // without an answer and forgets the dialog.
  Manager().DoPopModal(Popups().GetDialog()->GetIdString());
  Step(10);
  EXPECT_EQ(*slot, kPopupShown);
  EXPECT_FALSE(Popups().IsDialogOpen());
  ShowNext();
  EXPECT_EQ(ShownMsg(), "#plain");
  // The next popup builds a new dialog, which is pushed over the screen.
  EXPECT_NE(Manager().GetTopModal(), &Screen()) << "a new dialog";
}

// A screen swapped in while a popup shows empties the top modal, which is
// the popup's dialog, and builds the new screen in it: the popup's windows
// are gone, the modal stays.
TEST_F(PopupLayoutTest, AScreenSwappedInOverTheDialogTakesItsModalAndThePopupIsForgotten) {
  auto slot = std::make_shared<int32_t>(-1);
  Popups().Enqueue(Request("#one", slot), false);
  Popups().ShowPopupById("plain", false);
  ShowNext();
  RE50::TModalWindow* dialog = Popups().GetDialog();
  ASSERT_NE(dialog, nullptr);
  // Empties the top modal, which is the popup's dialog. DestroyPendingWindows then frees those
  // windows before the frame that notices they are gone.
  Lua("ClearModalChildren()");
  Manager().DestroyPendingWindows();
  Step(10);
  EXPECT_EQ(*slot, kPopupShown) << "ended without a button";
  EXPECT_EQ(Manager().GetTopModal(), dialog) << "the modal is the new screen's now, not popped";
  EXPECT_NE(IndexOf(Log(), "Popups: the popup dialog was closed under the popup on screen"), -1);
  ShowNext();
  EXPECT_EQ(ShownMsg(), "#plain");
  EXPECT_NE(Popups().GetDialog(), dialog) << "a new dialog";
}

}  // namespace
}  // namespace RE50
