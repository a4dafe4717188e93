#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_spiders.h"

namespace RE50 {

class TLuaFunction;
class TLuaTable;
class TSound;
class TTexture;

// The engine's clickable button (window type "Button"): push, toggle and
// radio buttons whose look is one image layer per visual state, with
// optional press and roll-over sounds, a click mask whose dark pixels are
// holes, and an optional action run when the button is activated.
// Activation posts a kButtonPress message named with the button's name; a
// "close" button also closes its modal window and leaves its name as the
// window's answer to its caller (the Lua global gReturnValue).
class TButton : public TLayeredWindow {
 public:
  RE50_WINDOW_CLASS(TButton, TLayeredWindow)

  enum TType : int32_t { kPush = 0, kToggle = 1, kRadio = 2 };
  enum TVisualState : int32_t { kNormal = 0, kPressed = 1, kRollOver = 2, kActivated = 3 };
  // Sound slots: normal (never filled by a style), pressed, roll-over.
  static constexpr int32_t kSoundSlots = 3;
  static constexpr uint32_t kLayerCount = 4;

  // What a button runs when it is activated; the button owns it.
  class Action {
   public:
    virtual ~Action() = default;
    virtual void Run(TButton* button) = 0;
  };
  // Runs a Lua function through the root script with a kCommandOnly message
  // named "LuaAction:" and the button's name; while it runs, the Lua
  // function GetButtonName answers that name.
  class LuaAction : public Action {
   public:
    explicit LuaAction(std::unique_ptr<TLuaFunction> function);
    ~LuaAction() override;
    void Run(TButton* button) override;

   private:
    std::unique_ptr<TLuaFunction> function;
  };

  TButton();
  ~TButton() override;

  bool OnAttached() override;
  // Reads "sound", "rolloversound", "mask", "type", "scale", the flags
  // "sendToParent", "beginGroup", "close", "default", "cancel", the toggle
  // state "on", the layer images "graphics" (with "hflip", "vflip",
  // "rotate") and the Lua function "command".
  void Init(const TWindowStyle& style) override;
  void PostChildrenInit(const TWindowStyle& style) override;
  bool OnMouseDown(const TPoint& point) override;
  bool OnMouseUp(const TPoint& point) override;
  bool OnMouseMove(const TPoint& point) override;
  bool OnMouseLeave() override;
  // The click that completes a press: activation, then the toggle or radio
  // change. True when the button's modal window is still the top one.
  virtual bool Press();
  // Plays the new state's sound (while active) and shows its layer.
  virtual void SetVisualState(int32_t newState, int32_t oldState);
  virtual void SetState(int32_t visualState);

  void SetType(int32_t type) { state = static_cast<uint8_t>((state & 0xf0) | (type & 0x0f)); }
  int32_t GetType() const { return state & 0x0f; }
  int32_t GetVisualState() const { return (state >> 4) & 0x07; }
  // A radio button switched on switches the others of its group off.
  void SetToggleState(bool on);
  bool GetToggleState() const { return toggleOn; }
  void Toggle();
  // The button owns the action from then on; null removes it.
  void SetAction(Action* newAction);
  Action* GetAction() const { return action.get(); }
  // Loads the sound (kept in memory) into the slot; an empty name empties it.
  void SetSound(int32_t slot, const TString& name);
  const std::shared_ptr<TSound>& GetSound(int32_t slot) const;
  // Copies the texture's pixels as the click mask.
  void SetMask(const std::shared_ptr<TTexture>& texture);
  int32_t GetMaskWidth() const { return maskWidth; }
  int32_t GetMaskHeight() const { return maskHeight; }
  // The text of the descendant TText named "label"; nothing or "" without.
  void SetLabel(const TString& text);
  TString GetLabel();
  // True when the point (in the button's coordinates) is to be ignored:
  // outside the button or on a dark pixel of the mask. The button then
  // leaves its pressed or roll-over state.
  bool HitsMask(const TPoint& point);

  // Posts the button's kButtonPress message (a close button first closes
  // its modal window) and runs its action. True when the action took the
  // button's dialog away.
  static bool Activate(TButton* button);

  // The layer that shows a visual state for a type and toggle state; -1
  // for none.
  static int32_t LayerFor(int32_t type, int32_t visualState, bool toggleOn);

 private:
  void PlaySound(int32_t slot);
  // One image per layer from the style's "graphics" names (an empty name
  // leaves its layer empty); the button grows to the largest.
  void AddLayerImages(const TLuaTable& graphics, float scale, int32_t flip, bool rotate);

  uint8_t state = 0;  // bits 0-3 the type, bits 4-6 the visual state
  bool toggleOn = false;
  std::unique_ptr<Action> action;
  std::array<std::shared_ptr<TSound>, kSoundSlots> sounds;
  std::vector<uint32_t> mask;
  int32_t maskWidth = 0;
  int32_t maskHeight = 0;
};

// Switches off the other buttons of a radio button's group: the siblings in
// creation order from the last "beginGroup" button up to and including it,
// on to the next one. Walked twice over the parent's children, oldest first: the first walk
// finds where the group starts, the second switches its buttons off.
class TRadioButtonSpider : public TWindowSpider {
 public:
  explicit TRadioButtonSpider(TButton* button) : button(button) {}
  bool Visit(TWindow* window) override;
  // Both walks over the button's parent.
  void Run();

 private:
  TButton* button;
  TWindow* groupStart = nullptr;
  bool secondPass = false;
  bool inGroup = false;
};

}  // namespace RE50
