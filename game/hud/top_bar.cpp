/*
 * Implements a top bar widget that stores game values sent as messages and writes them into named
 * child text windows. Child windows are looked up once in PostChildrenInit; missing ones stay null
 * and are skipped. The 16 ms tick redraws everything, including the timer gauge. The gauge cuts
 * its fluid and cover PercImage children by the used fraction of the time limit and switches the
 * fluid between green and red around kAlertBelowMs. Mouse moves over listed children show a
 * string-table tooltip beside them and hold the mouse capture until a move touches none of them.
 */
#include "game/hud/top_bar.h"

#include "core/engine/engine.h"
#include "core/render/texture.h"
#include "core/ui/image.h"
#include "core/ui/string_table.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"
#include "game/audio/sound_table.h"
#include "game/hud/perc_image.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/game_message.h"
#include "game/ui/state_window.h"

namespace {

// Drives ShowValues(true), the only path that moves the gauge.
constexpr int32_t kTickPeriodMs = 16;
// Tooltips of windows at most this far from the left open to their right.
constexpr int32_t kTooltipLeftSideUpTo = 400;

struct TTooltipTarget {
  const char* window;
  const char* label;
};
// Every hit in one move calls ShowTooltip, so when targets overlap the last one listed wins.
constexpr std::array<TTooltipTarget, 8> kTooltipTargets = {{
    {"livestext", "tooltip-lives"},
    {"scoretext", "tooltip-score"},
    {"chemicaltext", "tooltip-chemicals"},
    {"machinetext", "tooltip-machines"},
    {"monstertext", "tooltip-organic"},
    {"cointext", "tooltip-coins"},
    {"tiletext", "tooltip-tiles"},
    {"timer", "tooltip-timer"},
}};

// Indexed by the kind value of "set-component".
constexpr std::array<const char*, TWidgetTopBar::kComponentKinds> kComponentTexts = {
    "chemicaltext", "monstertext", "machinetext", "cointext"};

// What a missing string-table label reads as.
constexpr const char* kMissingLabel = "#####";

// Enabled and visible are switched together; a null window is ignored.
void ShowWindow(RE50::TWindow* window, bool shown) {
  if (window != nullptr) {
    window->SetEnabled(shown);
    window->SetVisible(shown);
  }
}

RE50::TString Number(int32_t value) {
  return RE50::TString::Format("%i", value);
}

// Border points count as outside, so a point exactly on an edge shows no tooltip.
bool StrictlyInside(const RE50::TRect& rect, const RE50::TPoint& point) {
  return rect.left < point.x && point.x < rect.right && rect.top < point.y && point.y < rect.bottom;
}

// Keeps the picture's rows from top to bottom (or the cover's from 0 to
// top) for the used fraction: the fluid sinks from the top as time runs.
int32_t SunkRows(int32_t height, float used) {
  // For example, height 100 and used 0.5 give 48 rows; at used 0 the result is negative and
  // becomes 0.
  const int32_t rows = static_cast<int32_t>(static_cast<float>(height) * used - 2.0f);
  return rows > 0 ? rows : 0;
}

}  // namespace

RE50::TString TWidgetTopBar::FormatTime(int32_t timeLeftMs) {
  // Negative time shows "0:00"; 125000 ms shows "2:05".
  const int32_t ms = timeLeftMs > 0 ? timeLeftMs : 0;
  return RE50::TString::Format("%i:%02i", ms / 60000, (ms % 60000) / 1000);
}

float TWidgetTopBar::UsedFraction(int32_t timeLeftMs, int32_t timeLimitMs) {
  // Without a limit the gauge shows all the time as used.
  if (timeLimitMs <= 0) {
    return 1.0f;
  }
  // For example, 30000 left of 120000 gives 0.75; more time left than the limit clamps to 0.
  const float used = 1.0f - static_cast<float>(timeLeftMs) / static_cast<float>(timeLimitMs);
  return used < 0.0f ? 0.0f : (used > 1.0f ? 1.0f : used);
}

void TWidgetTopBar::Init(const RE50::TWindowStyle& style) {
  TWidget::Init(style);
  StartAnimation(kTickPeriodMs, 1);
  components.fill(0);
  lives = timeLeft = timeLimit = score = tiles = 0;
  showTime = showLives = showTiles = true;
  frozen = false;
}

void TWidgetTopBar::PostChildrenInit(const RE50::TWindowStyle& style) {
  TWidget::PostChildrenInit(style);
  timer = FindChild("timer");
  if (timer != nullptr) {
    bubbles = RE50::WindowCast<TAnimSprite>(timer->FindChild("bubbles"));
    timerBubbleBg = RE50::WindowCast<TAnimSprite>(timer->FindChild("timerbubble_bg"));
  }
  ice = RE50::WindowCast<TAnimSprite>(FindChild("ice"));
  tilesCounter = RE50::WindowCast<RE50::TImage>(FindChild("tiles-counter"));
  freezeBonus = RE50::WindowCast<RE50::TImage>(FindChild("freeze-bonus"));
  // The freeze bonus and the tooltip start hidden.
  ShowWindow(freezeBonus, false);
  tooltip = RE50::WindowCast<RE50::TImage>(FindChild("tooltip"));
  ShowWindow(tooltip, false);
  if (tooltip != nullptr) {
    tipText = RE50::WindowCast<RE50::TText>(tooltip->FindChild("tiptext"));
  }
  livesText = RE50::WindowCast<RE50::TText>(FindChild("livestext"));
  infiniteLives = RE50::WindowCast<RE50::TImage>(FindChild("infinite-lives"));
}

bool TWidgetTopBar::OnMessage(RE50::TMessage* message) {
  const TGeneralMsg* general = CastToGeneralMsg(message);
  if (general == nullptr) {
    return false;
  }
  const RE50::TString& name = general->text;
  if (name == "set-component") {
    // A kind the bar has no counter for is dropped.
    if (general->value >= 0 && general->value < kComponentKinds) {
      components[static_cast<size_t>(general->value)] = general->value2;
    }
  } else if (name == "set-lives") {
    lives = general->value;
  } else if (name == "set-time") {
    timeLeft = general->value;
    timeLimit = general->value2;
  } else if (name == "set-score") {
    score = general->value;
  } else if (name == "set-tiles") {
    tiles = general->value;
  } else if (name == "time-freeze") {
    if (showTime) {
      // A freeze message is ignored while the time is hidden.
      SetFreeze(general->value != 0);
    }
  } else if (name == "show-time") {
    showTime = general->value != 0;
  } else if (name == "show-lives") {
    showLives = general->value != 0;
  } else if (name == "show-tiles") {
    showTiles = general->value != 0;
  } else {
    return false;
  }
  // The gauge moves on the bar's tick only: its alert and all-clear glows
  // follow the time as it runs, not the order in which a screen's
  // messages arrive (a clock shown before its time is set is not an alert).
  ShowValues(false);
  return true;
}

// Turning on shows the bonus, loops the "frozen" ice and hides the bubbles. Turning off queues
// "melt" only if the bar was frozen, so an off without an earlier on just idles.
void TWidgetTopBar::SetFreeze(bool on) {
  if (on) {
    ShowWindow(freezeBonus, true);
    frozen = true;
    if (ice != nullptr) {
      ice->SetDefaultAnimation("frozen", true);
    }
    ShowWindow(bubbles, false);
    return;
  }
  ShowWindow(freezeBonus, false);
  if (ice != nullptr) {
    ice->SetDefaultAnimation("idle", false);
    ice->QueueAnimation(frozen ? "melt" : "idle");
  }
  frozen = false;
  ShowWindow(bubbles, true);
}

RE50::TText* TWidgetTopBar::FindText(const char* childName) {
  return RE50::WindowCast<RE50::TText>(FindChild(childName));
}

bool TWidgetTopBar::OnTaskAnimate() {
  ShowValues(true);
  return true;
}

void TWidgetTopBar::ShowValues(bool withGauge) {
  // Children are looked up by name on every call.
  for (size_t kind = 0; kind < kComponentTexts.size(); ++kind) {
    if (RE50::TText* text = FindText(kComponentTexts[kind])) {
      text->SetText(Number(components[kind]));
    }
  }
  if (RE50::TText* text = FindText("timetext")) {
    text->SetText(FormatTime(timeLeft));
  }
  ShowWindow(timer, showTime);
  if (timer != nullptr && showTime && withGauge) {
    UpdateGauge();
  }
  ShowWindow(ice, showTime);
  ShowWindow(tilesCounter, showTiles);
  if (tilesCounter != nullptr && showTiles) {
    if (RE50::TText* text = RE50::WindowCast<RE50::TText>(tilesCounter->FindChild("tiletext"))) {
      text->SetText(Number(tiles));
    }
  }
  if (RE50::TText* text = FindText("scoretext")) {
    text->SetText(Number(score));
  }
  if (livesText != nullptr) {
    livesText->SetVisible(showLives);
    // Hidden lives are also emptied, and the infinite-lives image shows in their place.
    livesText->SetText(showLives ? Number(lives) : RE50::TString());
  }
  if (infiniteLives != nullptr) {
    infiniteLives->SetVisible(!showLives);
  }
  if (RE50::TWindowManager* manager = RE50::TWindowManager::Instance()) {
    manager->Invalidate();
  }
}

void TWidgetTopBar::UpdateGauge() {
  const float used = UsedFraction(timeLeft, timeLimit);
  if (auto* fluids = RE50::WindowCast<TStateWindow>(timer->FindChild("fluids"))) {
    const RE50::TString state = fluids->GetState();
    // Switches happen only from the matching state: green below the threshold turns red and plays
    // "redalert", red at or above it turns green and plays "allclear". Any other state is left
    // alone.
    if (timeLeft < kAlertBelowMs && state == "green") {
      if (timerBubbleBg != nullptr) {
        timerBubbleBg->SetDefaultAnimation("redalert", true);
      }
      fluids->SetState("red");
    } else if (timeLeft >= kAlertBelowMs && state == "red") {
      if (timerBubbleBg != nullptr) {
        timerBubbleBg->SetDefaultAnimation("allclear", true);
      }
      fluids->SetState("green");
    }
    // The fluid of whichever state is current after the switch is cut.
    if (auto* fluid = RE50::WindowCast<TPercImage>(fluids->FindInState(fluids->GetState()))) {
      const int32_t height = fluid->GetImageHeight();
      fluid->SetSourceRect(RE50::TRect(0, SunkRows(height, used), fluid->GetImageWidth(), height));
      // Rebuilt at once rather than on the image's own tick; if a frame is being drawn it stays
      // dirty for that tick.
      fluid->Rebuild();
    }
  }
  if (auto* cover = RE50::WindowCast<TPercImage>(timer->FindChild("cover"))) {
    cover->SetSourceRect(RE50::TRect(0, 0, cover->GetImageWidth(), SunkRows(cover->GetImageHeight(), used)));
    cover->Rebuild();
  }
}

bool TWidgetTopBar::OnMouseMove(const RE50::TPoint& point) {
  // The targets are compared by screen rectangle, so the point is converted first.
  const RE50::TPoint onScreen = LocalToScreen(point);
  RE50::TStringTable* strings = RE50::GetStringTable();
  bool hit = false;
  for (const TTooltipTarget& target : kTooltipTargets) {
    RE50::TWindow* window = FindChild(target.window);
    if (window == nullptr || !window->IsActive() || strings == nullptr) {
      continue;
    }
    const RE50::TString text = strings->Format(target.label);
    if (text == kMissingLabel) {
      continue;
    }
    const RE50::TRect rect = window->GetScreenRect();
    if (!StrictlyInside(rect, onScreen)) {
      continue;
    }
    hit = true;
    // The capture is held while over a target and released only by a move that hits none.
    SetMouseCapture(true);
    const int32_t middle = (rect.top + rect.bottom) / 2;
    // For example, a window whose left edge is at 300 gets the tooltip at its right edge, opening
    // rightward; one at 500 gets it at its left edge, extending leftward.
    if (rect.left <= kTooltipLeftSideUpTo) {
      ShowTooltip(RE50::TPoint(rect.right, middle), text, true);
    } else {
      ShowTooltip(RE50::TPoint(rect.left, middle), text, false);
    }
  }
  if (!hit && tooltipShown) {
    SetMouseCapture(false);
    HideTooltip();
  }
  return false;
}

void TWidgetTopBar::ShowTooltip(RE50::TPoint anchor, const RE50::TString& text, bool leftSide) {
  // The flag is set even when the tooltip windows are missing, so a later miss still releases the
  // capture.
  tooltipShown = true;
  if (tooltip == nullptr || tipText == nullptr) {
    return;
  }
  tooltip->SetTexture(RE50::TTexture::Get(leftSide ? "widgets/topbar/tooltip-l" : "widgets/topbar/tooltip-r"), 1.0f);
  // Centres the tooltip vertically on the anchor; on the right side its width is subtracted, so
  // its right edge touches the window.
  anchor.y -= tooltip->GetHeight() / 2;
  if (!leftSide) {
    anchor.x -= tooltip->GetWidth();
  }
  // The tooltip's position is in the bar's parent-relative terms of its own
  // parent; the anchor is on the screen.
  const RE50::TPoint local =
      tooltip->GetParent() != nullptr ? tooltip->GetParent()->ScreenToLocal(anchor) : anchor;
  tooltip->SetPosition(local.x, local.y);
  // The sound plays only when the tooltip appears or its text changes, not on every move.
  if (!tooltip->IsActive() || tipText->GetText() != text) {
    if (TSoundTable* sounds = GetSoundTable()) {
      sounds->PlaySound("TOOLTIP");
    }
  }
  ShowWindow(tooltip, true);
  tipText->SetText(text);
}

void TWidgetTopBar::HideTooltip() {
  // Both hides the window and clears the flag, so the next miss does not release the capture
  // again.
  tooltipShown = false;
  ShowWindow(tooltip, false);
}
