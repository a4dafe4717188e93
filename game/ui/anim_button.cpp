/*
 * Drives the button from three flags: hover, pressed and disabled. The mouse handlers set them,
 * and each change picks one of the sprite's default animations. A click needs a press and a
 * release both over the sprite's pixels, with no leave in between. Click plays the sound, answers
 * and closes the modal parent for a close button, then calls the Lua command. OnTaskAnimate keeps
 * its own elapsed time, fits the label to the button on every tick and, while attention time
 * remains, swaps between the normal and hover looks.
 */
#include "game/ui/anim_button.h"

#include "core/engine/engine.h"
#include "core/lua/lua_binding.h"
#include "core/lua/window_style.h"
#include "core/sound/sound.h"
#include "core/tasks/clock.h"
#include "core/tasks/task.h"
#include "core/ui/modal_window.h"
#include "core/ui/rich_text.h"
#include "core/ui/string_table.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"

using namespace RE50;

namespace {

// Passed to the sprite's hit test as the alpha threshold.
constexpr int32_t kHitAlpha = 10;
// The length of each on or off phase of the attention blink. A phase flips on the first tick whose
// elapsed time exceeds what is left, so with 10-unit ticks it lasts about 1010.
constexpr uint32_t kBlinkPeriod = 1000;
// Each line centred, the block centred vertically.
constexpr int32_t kLabelFlags = 5;

// An empty style entry means no sound; PlayOnce accepts the null this returns.
std::shared_ptr<TSound> SoundNamed(const TString& name) {
  return name.IsEmpty() ? nullptr : TSound::Get(name, false);
}

// Silent for a null sound, so a button without sounds needs no checks elsewhere.
void PlayOnce(const std::shared_ptr<TSound>& sound) {
  if (sound) {
    sound->Play(false, 0.0f);
  }
}

}  // namespace

TAnimButton::TAnimButton() = default;

TAnimButton::~TAnimButton() = default;

// The "#" test comes before the table lookup, so "#Play" shows "Play" even when "Play" is a table
// key.
TString TAnimButton::ResolveLabel(const TString& text) {
  if (text.IsEmpty()) {
    return text;
  }
  if (text.Substring(0, 1) == TString("#")) {
    return text.Substring(1);
  }
  TStringTable* table = GetStringTable();
  return table != nullptr && table->Has(text) ? table->Format(text) : text;
}

void TAnimButton::Init(const TWindowStyle& style) {
  TAnimSprite::Init(style);
  // command takes ownership of the function the style returns.
  SetClickFunction(style.GetFunction("command"));
  clickSound = SoundNamed(style.GetString("sound", ""));
  rolloverSound = SoundNamed(style.GetString("rolloversound", ""));
  // The degrees are truncated to a whole number first: 45.7 becomes 45, which is about 0.785
  // radians.
  const int32_t degrees = static_cast<int32_t>(style.GetNumber("rotation", 0));
  rotationRadians = static_cast<float>(degrees) * 3.1415927f / 180.0f;
  SetRotation(rotationRadians);
  labelText = style.GetString("label", "");
  // The font table is positional: name, size (default 14), then colour (default opaque black).
  std::unique_ptr<TLuaTable> font(style.GetTable("font"));
  if (font) {
    fontName = font->GetStringAt(1, "");
    fontSize = static_cast<int32_t>(font->GetNumberAt(2, 14));
    labelColor = font->GetColorAt(3, TColor(0, 0, 0, 1));
  }
  close = style.GetBool("close", false);
}

void TAnimButton::PostChildrenInit(const TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  // Created after the children, at a placeholder size of 20 by 20; OnTaskAnimate resizes it to the
  // button on every tick.
  labelWindow = new TText();
  labelWindow->SetPosition(0, 0);
  shownLabel = ResolveLabel(labelText);
  labelWindow->InitText(20, 20, kLabelFlags, shownLabel, fontName, fontSize, labelColor);
  // If the child is refused, the pointer is cleared so the later null checks skip the label.
  if (!AddChild(labelWindow, true)) {
    labelWindow = nullptr;
  }
}

void TAnimButton::RemoveChild(TWindow* child) {
  if (child == labelWindow) {
    labelWindow = nullptr;
  }
  TAnimSprite::RemoveChild(child);
}

// The raw text is kept beside the resolved one; the per-tick refresh shows only shownLabel.
void TAnimButton::SetLabel(const TString& text) {
  labelText = text;
  shownLabel = ResolveLabel(text);
  if (labelWindow != nullptr) {
    labelWindow->SetText(shownLabel);
  }
}

void TAnimButton::SetClickFunction(TLuaFunction* function) { command.reset(function); }

// A disabled button never blinks. Zero, or a disabled button, clears all three blink values.
// Starting with blinkOn set makes the first lit look hover.
void TAnimButton::SetAttentionTimer(uint32_t ms) {
  if (ms > 0 && !disabled) {
    attentionLeft = ms;
    blinkCountdown = kBlinkPeriod;
    blinkOn = true;
  } else {
    attentionLeft = 0;
    blinkCountdown = 0;
    blinkOn = false;
  }
}

void TAnimButton::SetDisabled(bool d) {
  disabled = d;
  if (d) {
    SetAttentionTimer(0);
    SetDefaultAnimation("disabled", true);
  } else {
    // Re-enabling restores the look that matches where the pointer is.
    SetDefaultAnimation(hover ? "hover" : "normal", true);
  }
}

bool TAnimButton::OnTaskAnimate() {
  uint32_t now = 0;
  // Without a task or clock, now stays 0, elapsed is 0 and the blink does not advance.
  if (TAnimTask* task = GetAnimTask(); task != nullptr && task->GetClock()) {
    now = task->GetClock()->GetTime();
  }
  // The first tick is seeded so that it counts 0 elapsed time rather than the whole clock value.
  if (buttonLastTick == 0) {
    buttonLastTick = now;
  }
  const uint32_t elapsed = now - buttonLastTick;
  buttonLastTick = now;

  TAnimSprite::OnTaskAnimate();

  if (labelWindow != nullptr) {
    labelWindow->SetPosition(0, 0);
    labelWindow->SetSize(GetWidth(), GetHeight());
    if (TRichText* rich = labelWindow->GetRichText()) {
      rich->SetSize(GetWidth(), GetHeight());
    }
    // The text resolved once, not the raw label: a label key would show
    // itself from here on.
    labelWindow->SetText(shownLabel);
  }

  // Worked example with SetAttentionTimer(2500) and 10-unit ticks: the phases flip at about 1010
  // and 2020, and at 2500 everything is cleared with blinkOn false.
  if (attentionLeft > 0) {
    if (elapsed > blinkCountdown) {
      blinkOn = !blinkOn;
      blinkCountdown = kBlinkPeriod;
    } else {
      blinkCountdown -= elapsed;
    }
    // At exactly zero the blink ends too; it would otherwise stop counting
    // with the hover look on.
    if (elapsed >= attentionLeft) {
      attentionLeft = 0;
      blinkCountdown = 0;
      blinkOn = false;
    } else {
      attentionLeft -= elapsed;
    }
    // Only normal and hover are swapped, so a button showing down or disabled keeps that look
    // through the blink.
    const TString current = GetDefaultAnimation();
    if (blinkOn && current == TString("normal")) {
      SetDefaultAnimation("hover", true);
    } else if (!blinkOn && current == TString("hover")) {
      SetDefaultAnimation("normal", true);
    }
  }
  return true;
}

bool TAnimButton::Hit(const TPoint& point) { return HitTestSprite(point, kHitAlpha, -1); }

// Capturing the mouse means the release reaches this button even off the sprite; pressed blocks a
// second press until then.
bool TAnimButton::OnMouseDown(const TPoint& point) {
  if (disabled || pressed || !Hit(point)) {
    return false;
  }
  SetDefaultAnimation("down", true);
  SetMouseCapture(true);
  pressed = true;
  return true;
}

bool TAnimButton::OnMouseMove(const TPoint& point) {
  TWindow::OnMouseMove(point);
  if (!Hit(point)) {
    if (!disabled) {
      SetDefaultAnimation("normal", true);
    }
    SetMouseCapture(false);
    hover = false;
    // Leaving the sprite ends the press: coming back does not resume it.
    pressed = false;
    return true;
  }
  if (pressed) {
    return true;
  }
  // A disabled button keeps its look and makes no sound, but still tracks hover and capture below.
  if (!disabled) {
    // Lit by a screen change under a still pointer: no sound, which
    // answers a move of the player's hand.
    TWindowManager* manager = TWindowManager::Instance();
    if (!hover && (manager == nullptr || !manager->IsPointerStill())) {
      PlayOnce(rolloverSound);
    }
    // Hovering ends the attention blink.
    SetAttentionTimer(0);
    SetDefaultAnimation("hover", true);
  }
  // Captured, the button gets the move that leaves it.
  SetMouseCapture(true);
  hover = true;
  return true;
}

void TAnimButton::Click() {
  PlayOnce(clickSound);
  TModalWindow* modal = GetModalParent();
  TWindowManager* manager = TWindowManager::Instance();
  if (close && modal != nullptr && manager != nullptr) {
    // The modal is answered with this button's name before the script command runs.
    manager->CloseModalAnswering(*modal, GetName());
  }
  if (command) {
    command->Call(0);
  }
}

bool TAnimButton::OnMouseUp(const TPoint& point) {
  if (disabled) {
    return false;
  }
  // Pressed is cleared on every release, so only a press that started on this button can click.
  const bool wasPressed = pressed;
  pressed = false;
  if (Hit(point)) {
    if (wasPressed) {
      Click();
    }
    // Checked again because Click ran the script command in between, and that may have disabled
    // the button.
    if (!disabled) {
      SetDefaultAnimation("hover", true);
      SetMouseCapture(true);
    }
    return true;
  }
  SetDefaultAnimation("normal", true);
  SetMouseCapture(false);
  return true;
}

// Resets every flag, so a press is lost when the pointer leaves. Returns false, as OnMouseDown
// does for an unhandled event.
bool TAnimButton::OnMouseLeave() {
  pressed = false;
  hover = false;
  if (!disabled) {
    SetDefaultAnimation("normal", true);
  }
  SetMouseCapture(false);
  return false;
}
