/*
 * Plays the current plan's briefing as a timed slide show with a typed-out line. Init reads the
 * typing speed and reading time from the style. PostChildrenInit caches the named children, which
 * RemoveChild clears, and then loads the slides. Each tick OnTaskAnimate sets up the show on its
 * first call and animates the wren. slideTime advances only after narration has started, which
 * waits until no tip is queued or showing. NextSlides moves on once a slide's HoldMs has passed.
 * Draw asks for a restart while the app is inactive, and a click finishes the typing or the hold.
 */
#include "game/plans/plan_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/engine/engine.h"
#include "core/lua/window_style.h"
#include "core/tasks/task.h"
#include "core/ui/modal_window.h"
#include "core/ui/string_table.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/audio/music_table.h"
#include "game/audio/sound_table.h"
#include "game/popup/popup_manager.h"
#include "game/session/app_state.h"
#include "game/session/game_session.h"
#include "game/ui/anim_button.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/game_message.h"
#include "game/ui/vxm_character.h"

using namespace RE50;

namespace {

// The values a slide's command holds; ApplySlide, LineAhead and HoldMs compare against them.
enum TSlideCommand : int32_t {
  kCommandUnknown = -1,
  kCommandSlide = 0,
  kCommandTalkOn = 1,
  kCommandTalkOff = 2,
  kCommandProjectionOn = 3,
  kCommandProjectionOff = 4,
  kCommandWrenTalkOn = 5,
  kCommandWrenTalkOff = 6,
  kCommandPause = 7,
};

// The host's idle check: mostly every second, now and then an idle
// animation and a longer rest.
constexpr uint32_t kIdleCheckMs = 1000;
constexpr uint32_t kIdleRestMs = 5000;

// The host's talk animations with the share of 100 each one gets.
struct TTalkShare {
  int32_t below;
  const char* name;
};
// Cumulative upper bounds out of 100: a roll of 0–29 gives talking1a, 30–44 talking3a and 98–99
// talking7a. They must ascend and end at 100.
constexpr TTalkShare kTalkShares[] = {
    {30, "talking1a"}, {45, "talking3a"}, {60, "talking5a"}, {70, "talking6a"},
    {80, "talking2a"}, {90, "talking8a"}, {98, "talking4a"}, {100, "talking7a"},
};

const char* TalkAnimation(int32_t roll) {
  for (const TTalkShare& share : kTalkShares) {
    if (roll < share.below) {
      return share.name;
    }
  }
  // Only a roll of 100 or more reaches this line.
  return kTalkShares[0].name;
}

TString StringText(const char* label) {
  TStringTable* table = GetStringTable();
  // Without a string table the label itself shows, for example "skip".
  return table != nullptr ? table->Format(label) : TString(label);
}

}  // namespace

TPlanMenu::TPlanMenu() {
  if (TMusicTable* music = GetMusicTable()) {
    music->Play("PLANMENU", true);
  }
}

// Stops the narration sound when the screen is destroyed.
TPlanMenu::~TPlanMenu() { StopNarration(); }

void TPlanMenu::Init(const TWindowStyle& style) {
  TWindowManager* manager = TWindowManager::Instance();
  TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
  RegisterSendModalMessage(script != nullptr ? script->GetState() : nullptr, this);
  narrationStarted = false;
  wrenTalking = false;
  started = false;
  lastTick = 0;
  idleCountdown = 0;
  finished = false;
  const double speed = style.GetNumber("textspeed", 10);
  // Defaults to 10 characters a second. NaN gives 0, which TypingMs treats as no typing time. The
  // clamp keeps the cast defined.
  textSpeed = std::isnan(speed) ? 0 : static_cast<int32_t>(std::clamp(speed, -1.0e6, 1.0e6));
  // The screen says how slowly its reader reads; without "readms" a line
  // stays its slide's delay alone.
  const double reading = style.GetNumber("readms", 0);
  readMsPerChar = std::isnan(reading) ? 0 : static_cast<uint32_t>(std::clamp(reading, 0.0, 10000.0));
  TWindow::Init(style);
}

void TPlanMenu::PostChildrenInit(const TWindowStyle& style) {
  if (TModalWindow* modal = GetModalParent()) {
    modal->SetFocusChild(this);
  }
  if (TWindowManager* manager = TWindowManager::Instance()) {
    manager->SetFocus(this);
  }
  TWindow::PostChildrenInit(style);
  if (TGameSession* session = GetGameSession()) {
    session->SetCurrentLevel("");
  }
  villain = WindowCast<TVxmCharacter>(FindChild("vxmcharacter"));
  projection = FindChild("projection");
  // FindChild may answer the window itself, which is not a projection.
  if (projection == this) {
    projection = nullptr;
  }
  wren = CastToAnimSprite(FindChild("wren"));
  planText = WindowCast<TText>(FindChild("plantext"));
  slideSprite = CastToAnimSprite(FindChild("slide"));
  continueButton = WindowCast<TAnimButton>(FindChild("continue"));
  if (wren != nullptr) {
    if (TAnimTask* task = GetAnimTask()) {
      // The wren runs on the animation task's clock.
      wren->SetClock(task->GetClock());
    }
  }
  // This runs after the children are cached, so the continue button gets its "skip" label.
  StartSlides();
  if (TPopupManager* popups = GetPopupManager()) {
    popups->ShowTip("planscreen", false);
  }
  StartAnimation(kTickPeriodMs, TAnimTask::kPeriodRestart);
}

void TPlanMenu::RemoveChild(TWindow* child) {
  // Each cache is cleared before the base removes the child, so later ticks never touch a removed
  // window.
  if (child == villain) villain = nullptr;
  if (child == projection) projection = nullptr;
  if (child == wren) wren = nullptr;
  if (child == planText) planText = nullptr;
  if (child == slideSprite) slideSprite = nullptr;
  if (child == continueButton) continueButton = nullptr;
  TWindow::RemoveChild(child);
}

void TPlanMenu::StartSlides() {
  TGameSession* session = GetGameSession();
  const TString plan = session != nullptr ? session->GetCurrentPlan() : TString();
  slides.clear();
  slides = ReadPlanSlides(kSlidesFile, plan);
  if (continueButton != nullptr) {
    continueButton->SetLabel(StringText("skip"));
  }
}

void TPlanMenu::TalkToVillain(int32_t value) {
  if (villain != nullptr) {
    SendGeneralMsg(villain, "vxm-talk-on", value);
  }
}

void TPlanMenu::ApplySlide() {
  // Past the last slide nothing changes, and slideTime is not reset.
  if (slideIndex >= slides.size()) {
    return;
  }
  // Reset before the sprite check, so the timing still runs on a screen without a slide sprite.
  slideTime = 0;
  if (slideSprite == nullptr) {
    return;
  }
  const TPlanSlide& slide = slides[slideIndex];
  // After the last line the show winds down without clearing the screen:
  // it ends on that line and its picture, beside its Continue.
  const bool lineAhead = LineAhead();
  // LineAhead counts the current slide. With [slide "Hello", pause], at the pause no line is
  // ahead, so lineKept is true and "Hello" stays fully shown.
  lineKept = !lineAhead && slide.command != kCommandSlide && slide.command >= 0;
  switch (slide.command) {
    case kCommandTalkOn:
    case kCommandTalkOff:
      if (lineAhead) {
        slideSprite->SetShown(false);
        slideText = TString();
      }
      // The villain's talk toggles whether or not a line is ahead.
      TalkToVillain(slide.command == kCommandTalkOn ? 1 : 0);
      break;
    case kCommandProjectionOn:
    case kCommandProjectionOff:
      // After the last line the projection stays as it was.
      if (!lineAhead) break;
      slideText = TString();
      if (projection != nullptr) {
        projection->SetEnabled(slide.command == kCommandProjectionOn);
        projection->SetVisible(slide.command == kCommandProjectionOn);
      }
      break;
    case kCommandWrenTalkOn:
    case kCommandWrenTalkOff:
      // AnimateWren picks up the change on the next tick.
      wrenTalking = slide.command == kCommandWrenTalkOn;
      break;
    case kCommandPause:
      if (lineAhead) {
        slideSprite->SetShown(false);
        slideText = TString();
      }
      break;
    default:
      // "slide" and a command nobody knows show the slide's picture.
      slideText = slide.text;
      if (slide.image.IsEmpty()) {
        slideSprite->SetShown(false);
        // A slide without an image hides the sprite and drops its picture.
        slideSprite->DropSprite();
      } else {
        slideSprite->SetShown(true);
        slideSprite->AddAnimation("idle", slide.image, slide.animation, 0, slide.vpos, TString(), TString());
        // The sprite's own "static" is the change-over; it leads to "idle",
        // the new picture.
        slideSprite->QueueAnimation("static");
      }
      break;
  }
}

bool TPlanMenu::LineAhead() const {
  // min keeps the iterator in range when slideIndex is past the end.
  const auto from = slides.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(slideIndex, slides.size()));
  return std::any_of(from, slides.end(), [](const TPlanSlide& slide) {
    // Plain slides and commands that are not known (negative values) count as lines, but only with
    // text.
    return (slide.command == kCommandSlide || slide.command < 0) && slide.text.NotEmpty();
  });
}

bool TPlanMenu::OnTaskAnimate() {
  TAnimTask* task = GetAnimTask();
  const uint32_t now = task != nullptr ? task->GetTime() : 0;
  // A flag, not a zero time, marks the first tick: a clock that reads 0 then
  // would otherwise start the show a second time on the next tick.
  if (!started) {
    started = true;
    lastTick = now;
    slideTime = 0;
    slideIndex = 0;
    wrenTalking = false;
    restartPending = false;
    ApplySlide();
  }
  // The unsigned subtraction stays right across a clock wrap: 0xFFFFFF00 then 0x100 gives 0x200.
  const uint32_t elapsed = now - lastTick;
  lastTick = now;

  // The wren moves even while narration waits for the tip.
  AnimateWren(elapsed);
  // The show waits for the first-visit tip: its first line would pass
  // unread under it.
  if (narrationStarted) slideTime += elapsed;

  // A restart that Draw asked for sends the show back to the first slide and stops the sound. Once
  // finished, a restart is ignored.
  if (restartPending && !finished) {
    lastTick = now;
    slideIndex = 0;
    slideTime = 0;
    restartPending = false;
    narrationStarted = false;
    wrenTalking = false;
    StopNarration();
    ApplySlide();
  }

  NextSlides();

  // After the end, the attention timer is re-armed each time it runs out, so the continue button
  // keeps blinking.
  if (finished && continueButton != nullptr && continueButton->GetAttentionTimer() == 0) {
    continueButton->SetAttentionTimer(kContinueBlinkMs);
  }

  if (!narrationStarted) {
    TPopupManager* popups = GetPopupManager();
    // With no popup manager, nothing counts as showing.
    if (popups == nullptr || (popups->QueueSize() == 0 && !popups->IsShowing())) {
      StartNarration();
    }
  }

  if (narrationStarted && planText != nullptr) {
    // Typed characters are seconds times the speed: 1500 ms at 10 a second gives 15 characters of
    // a 40-character line.
    const double typed = static_cast<double>(slideTime) / 1000.0 * static_cast<double>(textSpeed);
    const int32_t length = slideText.Length();
    // A kept line shows whole; a zero or negative speed types nothing.
    const int32_t count = lineKept || typed >= length ? length : typed <= 0.0 ? 0 : static_cast<int32_t>(typed);
    planText->SetText(slideText.Substring(0, count));
  }
  return true;
}

void TPlanMenu::AnimateWren(uint32_t elapsed) {
  if (wren == nullptr) {
    return;
  }
  if (wrenTalking) {
    // Only from the default: talk animations never cut each other off.
    if (wren->IsPlayingDefault()) {
      // The roll is 0..99.
      wren->QueueAnimation(TalkAnimation(std::rand() % 100));
    }
    return;
  }
  // The countdown is in milliseconds; it is decremented until a tick's elapsed time goes past it.
  if (elapsed <= idleCountdown) {
    idleCountdown -= elapsed;
    return;
  }
  // Four checks in five only rest another second. The fifth plays idle1a, idle2a or idle3a and
  // rests five seconds.
  if (std::rand() % 5 != 0) {
    idleCountdown = kIdleCheckMs;
    return;
  }
  idleCountdown = kIdleRestMs;
  wren->QueueAnimation(TString::Format("idle%ia", std::rand() % 3 + 1));
}

uint32_t TPlanMenu::TypingMs(const TString& text) const {
  // A speed of zero or below takes no typing time.
  if (textSpeed <= 0) return 0;
  // The product is computed in 64 bits so it cannot overflow: 40 characters at 10 a second gives
  // 4000 ms.
  return static_cast<uint32_t>(static_cast<uint64_t>(text.Length()) * 1000 / static_cast<uint64_t>(textSpeed));
}

uint32_t TPlanMenu::HoldMs(const TPlanSlide& slide) const {
  // A negative delay counts as 0.
  const uint32_t delay = static_cast<uint32_t>(std::max(slide.delay, 0));
  const bool shown = slide.command == kCommandSlide || slide.command < 0;
  if (!shown || slide.text.IsEmpty() || readMsPerChar == 0) return delay;
  const uint32_t reading = static_cast<uint32_t>(slide.text.Length()) * readMsPerChar;
  // With 40 characters, speed 10 and readms 50, this is max(4000, 2000) plus kLingerMs, unless the
  // delay is longer.
  return std::max(delay, std::max(TypingMs(slide.text), reading) + kLingerMs);
}

bool TPlanMenu::OnMouseDown(const TPoint&) {
  // Returns false before narration starts or after the last slide.
  if (!narrationStarted || slideIndex >= slides.size()) return false;
  const uint32_t typed = TypingMs(slideText);
  // The first click completes the typing; the next jumps to the end of the hold, and NextSlides
  // then advances.
  if (slideTime < typed) {
    slideTime = typed;
  } else {
    slideTime = std::max(slideTime, HoldMs(slides[slideIndex]));
  }
  return true;
}

void TPlanMenu::NextSlides() {
  if (slideIndex < slides.size()) {
    // At most one slide advances per tick.
    if (slideTime >= HoldMs(slides[slideIndex])) {
      ++slideIndex;
      ApplySlide();
    }
    return;
  }
  // This runs once: it relabels the button "continue" and starts its blinking.
  if (!finished) {
    finished = true;
    if (continueButton != nullptr) {
      continueButton->SetLabel(StringText("continue"));
      continueButton->SetAttentionTimer(kContinueBlinkMs);
    }
  }
}

void TPlanMenu::StartNarration() {
  TGameSession* session = GetGameSession();
  const TString plan = session != nullptr ? session->GetCurrentPlan() : TString();
  const TString alias = TString::Format("PLAN-%s", plan.CStr());
  TSoundTable* sounds = GetSoundTable();
  // Uses the plan's own alias if the sound table has it, so plan "docks" plays "PLAN-docks";
  // otherwise it plays "PLAN".
  narrationAlias = sounds != nullptr && sounds->HasAlias(alias) ? alias : TString("PLAN");
  if (sounds != nullptr) {
    sounds->PlaySound(narrationAlias);
  }
  TalkToVillain(1);
  narrationStarted = true;
}

void TPlanMenu::StopNarration() {
  // An empty alias means narration never started, so there is nothing to stop.
  if (narrationAlias.NotEmpty()) {
    if (TSoundTable* sounds = GetSoundTable()) {
      sounds->Stop(narrationAlias);
    }
  }
}

void TPlanMenu::Draw() {
  // Draw only sets the flag; OnTaskAnimate carries out the restart.
  if (!gAppActive) {
    restartPending = true;
  }
}
