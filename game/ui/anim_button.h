#pragma once
#include <cstdint>
#include <memory>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "game/ui/anim_sprite.h"

namespace RE50 {
class TLuaFunction;
class TSound;
class TText;
}  // namespace RE50

// A push button whose looks are its sprite's animations "normal", "hover",
// "down" and "disabled", with a label, click and roll-over sounds, a Lua
// command, an optional close behaviour and an attention blink.
class TAnimButton : public TAnimSprite {
 public:
  RE50_WINDOW_CLASS(TAnimButton, TAnimSprite)

  TAnimButton();
  ~TAnimButton() override;
  void Init(const RE50::TWindowStyle& style) override;
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  bool OnTaskAnimate() override;
  bool OnMouseDown(const RE50::TPoint& point) override;
  bool OnMouseUp(const RE50::TPoint& point) override;
  bool OnMouseMove(const RE50::TPoint& point) override;
  bool OnMouseLeave() override;
  // Forgets the label window when it is taken out.
  void RemoveChild(RE50::TWindow* child) override;

  // A string-table label shows its text; any other text shows as written.
  void SetLabel(const RE50::TString& text);
  RE50::TString GetLabelText() const { return shownLabel; }
  void SetAttentionTimer(uint32_t ms);
  // The blink time left; 0 when the button does not blink.
  uint32_t GetAttentionTimer() const { return attentionLeft; }
  void SetClickFunction(RE50::TLuaFunction* function);
  void SetDisabled(bool d);
  bool IsCloseButton() const { return close; }
  bool IsPressed() const { return pressed; }
  bool IsHover() const { return hover; }
  float GetRotationRadians() const { return rotationRadians; }
  RE50::TText* GetLabelWindow() const { return labelWindow; }
  // Empty when the style gave no "font": the label is then drawn in a
  // transparent colour, so it shows nothing.
  const RE50::TString& GetFontName() const { return fontName; }

  // What a label shows: "#text" is literal, a string-table label its text,
  // anything else itself.
  static RE50::TString ResolveLabel(const RE50::TString& text);

 private:
  bool Hit(const RE50::TPoint& point);
  void Click();

  bool hover = false;
  bool pressed = false;
  bool disabled = false;
  std::unique_ptr<RE50::TLuaFunction> command;
  RE50::TString labelText;
  RE50::TString shownLabel;
  RE50::TString fontName;
  int32_t fontSize = 14;
  RE50::TColor labelColor{0, 0, 0, 0};
  std::shared_ptr<RE50::TSound> clickSound;
  std::shared_ptr<RE50::TSound> rolloverSound;
  RE50::TText* labelWindow = nullptr;
  uint32_t attentionLeft = 0;
  uint32_t blinkCountdown = 0;
  uint32_t buttonLastTick = 0;
  bool blinkOn = false;
  bool close = false;
  float rotationRadians = 0.0f;
};
