/*
 * A layered window that draws one image layer per look and reacts to the mouse. The visual state
 * sits in bits 4 to 6 of state; together with the toggle flag it picks the layer through LayerFor.
 * Mouse handlers move the state between normal, roll-over and pressed; a release on the button
 * calls Press, which runs Activate and then flips a toggle or radio button. Activate closes the
 * modal for close buttons, runs the button's action and posts a button-press message. An optional
 * pixel mask marks dark pixels as holes, and TRadioButtonSpider walks the siblings twice to switch
 * off the other buttons of a radio group.
 */
#include "core/ui/button.h"

#include <lua5.1/lua.h>

#include <algorithm>

#include "core/log/log.h"
#include "core/lua/lua_binding.h"
#include "core/lua/window_style.h"
#include "core/render/texture.h"
#include "core/sound/sound.h"
#include "core/ui/image.h"
#include "core/ui/message.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"

namespace RE50 {

namespace {

// A dark mask pixel (red, green and blue all at most this) is a hole.
constexpr uint32_t kMaskHoleLevel = 19;

// True only when the screen is the window itself or one of its ancestors; false when there is no
// manager or no screen.
bool IsInsideScreen(const TWindow* window) {
  TWindowManager* manager = TWindowManager::Instance();
  const TWindow* screen = manager != nullptr ? manager->GetScreen() : nullptr;
  if (screen == nullptr) {
    return false;
  }
  for (const TWindow* w = window; w != nullptr; w = w->GetParent()) {
    if (w == screen) {
      return true;
    }
  }
  return false;
}

int ButtonNameBody(lua_State* L) {
  // Upvalue 1 is the name captured when the closure was made.
  lua_pushvalue(L, lua_upvalueindex(1));
  return 1;
}

// GetButtonName answers the name held by the closure: the name is a Lua
// value, never part of Lua source, whatever characters it holds.
void DefineGetButtonName(lua_State* L, const TString& name) {
  LuaPush(L, name);
  lua_pushcclosure(L, &ButtonNameBody, 1);
  // Each call replaces the global, so GetButtonName answers the name of the button whose action
  // ran last.
  SetLuaGlobal(L, "GetButtonName");
}

// The wrapper when the value it holds is of the Lua type, else null.
template <class W>
std::unique_ptr<W> OfLuaType(W* wrapper, int luaType) {
  // Ownership is taken at once, so a wrapper that fails to push or holds another type is deleted,
  // not leaked.
  std::unique_ptr<W> held{wrapper};
  if (held == nullptr || !held->Push()) {
    return nullptr;
  }
  lua_State* L = held->GetState();
  const bool matches = lua_type(L, -1) == luaType;
  // The value pushed for the type check is popped, leaving the stack as it was.
  lua_pop(L, 1);
  return matches ? std::move(held) : nullptr;
}

}  // namespace

// --- actions ---

TButton::LuaAction::LuaAction(std::unique_ptr<TLuaFunction> function) : function(std::move(function)) {}

TButton::LuaAction::~LuaAction() = default;

void TButton::LuaAction::Run(TButton* button) {
  TWindowManager* manager = TWindowManager::Instance();
  if (manager == nullptr || button == nullptr) {
    return;
  }
  // For a button named "ok", the command text is "LuaAction:ok".
  auto* message = new TMessage(kCommandOnly, TString("LuaAction:") + button->GetName(), nullptr);
  TLuaFunction* command = nullptr;
  if (TWindowScript* script = manager->GetScript()) {
    lua_State* L = script->GetState();
    DefineGetButtonName(L, button->GetName());
    // The script takes over the command it is handed: it gets a copy, the
    // action keeps its own for the next press.
    if (function != nullptr && function->Push()) {
      command = new TLuaFunction(function->GetState());
    }
  }
  // The message is sent even when there is no script or the function could not be pushed; command
  // is then null.
  manager->OnScriptMessage(message, command);
}

// --- construction ---

TButton::TButton() : TLayeredWindow(kLayerCount) {}

TButton::~TButton() {
  const int32_t visual = GetVisualState();
  // A pressed or lit button holds the mouse capture, so it gives it back before it goes.
  if (visual == kPressed || visual == kRollOver) {
    SetMouseCapture(false);
  }
}

bool TButton::OnAttached() {
  SetState(kNormal);
  return true;
}

void TButton::Init(const TWindowStyle& style) {
  TWindow::Init(style);
  const TString pressSound = style.GetString("sound", "");
  const TString rollOverSound = style.GetString("rolloversound", "");
  const TString maskName = style.GetString("mask", "");
  // The type comes as a Lua number clamped to int, push by default.
  SetType(ClampToInt(style.GetNumber("type", kPush)));
  uint32_t added = 0;
  const struct {
    const char* key;
    uint32_t flag;
  } flagKeys[] = {{"sendToParent", kSendToParent}, {"beginGroup", kBeginGroup}, {"close", kCloseButton},
                  {"default", kDefaultButton},     {"cancel", kCancelButton}};
  // Only true keys add a flag; false or missing keys add nothing.
  for (const auto& entry : flagKeys) {
    if (style.GetBool(entry.key, false)) {
      added |= entry.flag;
    }
  }
  // The flags go first: a radio button switched on looks for the start of
  // its group, and one that starts a group must already say so, or it
  // would switch off the group before it.
  AddFlags(added);
  if (style.GetBool("on", false)) {
    SetToggleState(true);
  }
  if (pressSound.NotEmpty()) {
    SetSound(kPressed, pressSound);
  }
  if (rollOverSound.NotEmpty()) {
    SetSound(kRollOver, rollOverSound);
  }
  if (maskName.NotEmpty()) {
    SetMask(TTexture::Get(maskName));
  }
  if (std::unique_ptr<TLuaTable> graphics = OfLuaType(style.GetTable("graphics"), LUA_TTABLE)) {
    AddLayerImages(*graphics, static_cast<float>(style.GetNumber("scale", 1.0)),
                   (style.GetBool("hflip", false) ? TImage::kFlipHorizontal : 0) |
                       (style.GetBool("vflip", false) ? TImage::kFlipVertical : 0),
                   style.GetBool("rotate", false));
  }
  if (std::unique_ptr<TLuaFunction> command = OfLuaType(style.GetFunction("command"), LUA_TFUNCTION)) {
    // SetAction takes ownership through the unique_ptr; an action set earlier is deleted.
    SetAction(new LuaAction(std::move(command)));
  }
  SelectLayer(kAllLayers);
}

void TButton::AddLayerImages(const TLuaTable& graphics, float scale, int32_t flip, bool rotate) {
  // Push buttons have no "on" layer.
  const int32_t count = GetType() == kPush ? 3 : 4;
  for (int32_t i = 0; i < count; ++i) {
    const TString imageName = graphics.GetStringAt(i + 1, "");
    SelectLayer(i);
    if (imageName.IsEmpty()) {
      continue;
    }
    auto* image = new TImage(true);
    image->SetTexture(TTexture::Get(imageName), scale);
    image->SetName(TString::Format("image%d", i));
    image->SetFlip(flip);
    image->SetRotate(rotate);
    AddChild(image);
  }
  // The button takes the size of its images.
  FitToChildren();
}

void TButton::PostChildrenInit(const TWindowStyle& style) {
  TLayeredWindow::PostChildrenInit(style);
  // Showing the normal state again after the children exist puts the right layer in front.
  SetState(kNormal);
}

// --- states and layers ---

int32_t TButton::LayerFor(int32_t type, int32_t visualState, bool toggleOn) {
  // For toggle and radio buttons, when off: normal shows layer 0, pressed 1, roll-over 2; when on:
  // normal 1, pressed 0, roll-over 3. Pressing shows the look of the state the press will switch
  // to.
  const int32_t toggle = toggleOn ? 1 : 0;
  if (type == kPush) {
    // For push buttons the layer is the visual state itself when it lies between kNormal and
    // kRollOver.
    return visualState >= kNormal && visualState <= kRollOver ? visualState : -1;
  }
  if (type != kToggle && type != kRadio) {
    return -1;
  }
  switch (visualState) {
    case kNormal:
      return toggle;
    case kPressed:
      return 1 - toggle;
    case kRollOver:
      return 2 + toggle;
    default:
      return -1;
  }
}

void TButton::SetVisualState(int32_t newState, int32_t oldState) {
  // A sound plays only on a real change, never on entering pressed (Press plays that sound itself)
  // and never on leaving the activated state.
  if (newState != oldState && newState != kPressed && oldState != kActivated) {
    PlaySound(newState);
  }
  const int32_t layer = LayerFor(GetType(), newState, toggleOn);
  // A state with no layer (-1) keeps the current layer in front.
  if (layer >= 0) {
    SelectLayer(layer);
  }
}

void TButton::SetState(int32_t visualState) {
  const int32_t old = GetVisualState();
  // The low nibble is kept and the state takes bits 4 to 6, so only its low 3 bits are stored; for
  // example state 0x25 with visual state 3 becomes 0x35. The old state is read first so
  // SetVisualState can compare.
  state = static_cast<uint8_t>((state & 0x0f) | ((visualState & 0x07) << 4));
  SetVisualState(visualState, old);
}

void TButton::PlaySound(int32_t slot) {
  // An inactive button, an empty slot or a slot outside the sound array stays silent.
  if (slot < 0 || slot >= kSoundSlots || sounds[static_cast<size_t>(slot)] == nullptr || !IsActive()) {
    return;
  }
  // Lit by a screen change under a still pointer: the sound answers a move.
  TWindowManager* manager = TWindowManager::Instance();
  if (slot == kRollOver && manager != nullptr && manager->IsPointerStill()) {
    return;
  }
  sounds[static_cast<size_t>(slot)]->Play(false, 0.0f);
}

void TButton::SetToggleState(bool on) {
  // The rest of the group is switched off before this button is switched on, and only when
  // switching on.
  if (GetType() == kRadio && on) {
    TRadioButtonSpider(this).Run();
  }
  toggleOn = on;
  // Setting the same visual state again selects the layer for the new toggle value without playing
  // a sound.
  SetState(GetVisualState());
  if (TWindowManager* manager = TWindowManager::Instance()) {
    manager->Invalidate();
  }
}

void TButton::Toggle() {
  // Unlike SetToggleState, this neither touches the radio group nor asks the manager to redraw.
  toggleOn = !toggleOn;
  SetState(GetVisualState());
}

// --- parts ---

void TButton::SetAction(Action* newAction) {
  action.reset(newAction);
}

void TButton::SetSound(int32_t slot, const TString& name) {
  if (slot < 0 || slot >= kSoundSlots) {
    return;
  }
  // An empty name clears the slot; other names are loaded with "?inmemory" added.
  sounds[static_cast<size_t>(slot)] = name.IsEmpty() ? nullptr : TSound::Get(name + "?inmemory", false);
}

const std::shared_ptr<TSound>& TButton::GetSound(int32_t slot) const {
  // A slot out of range answers a static null pointer, so the returned reference stays valid.
  static const std::shared_ptr<TSound> kNone;
  return slot >= 0 && slot < kSoundSlots ? sounds[static_cast<size_t>(slot)] : kNone;
}

void TButton::SetMask(const std::shared_ptr<TTexture>& texture) {
  // Everything is cleared first, so any failure below leaves the button with no mask at all.
  mask.clear();
  maskWidth = 0;
  maskHeight = 0;
  if (texture == nullptr) {
    return;
  }
  texture->EnsureReady();
  const int32_t width = static_cast<int32_t>(std::min(texture->GetWidth(), TTexture::GetMaxTextureSize()));
  const int32_t height = static_cast<int32_t>(std::min(texture->GetHeight(), TTexture::GetMaxTextureSize()));
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  if (width <= 0 || height <= 0 || !texture->Lock(pixels, pitch, 1)) {
    return;
  }
  // The pitch counts pixels, and rows are copied one at a time to drop the padding; with width 100
  // and pitch 128, row y starts at pixel 128·y in the texture and at 100·y in the mask.
  if (pixels != nullptr && pitch >= width) {
    mask.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
      std::copy_n(pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch), width,
                  mask.begin() + static_cast<ptrdiff_t>(y) * width);
    }
    maskWidth = width;
    maskHeight = height;
  }
  texture->Unlock();
}

void TButton::SetLabel(const TString& text) {
  if (TText* label = WindowCast<TText>(FindChild("label", -1))) {
    label->SetText(text);
  }
}

TString TButton::GetLabel() {
  TText* label = WindowCast<TText>(FindChild("label", -1));
  return label != nullptr ? label->GetText() : TString();
}

// True means the point misses: it lies outside the local rectangle or on a dark mask pixel. In
// both cases the button is also returned to normal through OnMouseLeave. False means the button
// takes the point.
bool TButton::HitsMask(const TPoint& point) {
  const TRect local = GetLocalRect();
  const bool inside = local.left <= point.x && point.x < local.right && local.top <= point.y && point.y < local.bottom;
  if (!inside) {
    OnMouseLeave();
    return true;
  }
  // Without a mask, every point inside the rectangle counts.
  if (maskWidth == 0 || maskHeight == 0) {
    return false;
  }
  // The mask may be larger or smaller than the button: scale the point in
  // 64 bits, so a mask larger than its button still maps pixel for pixel.
  const int64_t x = static_cast<int64_t>(point.x - local.left) * maskWidth / std::max(local.Width(), 1);
  const int64_t y = static_cast<int64_t>(point.y - local.top) * maskHeight / std::max(local.Height(), 1);
  // A point that maps outside the mask counts as a miss, the same as a hole.
  if (x >= 0 && x < maskWidth && y >= 0 && y < maskHeight) {
    const uint32_t pixel = mask[static_cast<size_t>(y * maskWidth + x)];
    const uint32_t blue = pixel & 0xff;
    const uint32_t green = (pixel >> 8) & 0xff;
    const uint32_t red = (pixel >> 16) & 0xff;
    // Any colour channel above the hole level makes the pixel solid; bits 24 to 31 are not read.
    if (red > kMaskHoleLevel || green > kMaskHoleLevel || blue > kMaskHoleLevel) {
      return false;
    }
  }
  OnMouseLeave();
  return true;
}

// --- the mouse ---

bool TButton::OnMouseDown(const TPoint& point) {
  // Capture is taken only from normal; a lit button already holds it.
  if (GetVisualState() == kNormal) {
    SetMouseCapture(true);
  }
  SetState(kPressed);
  // The answer is not used: a press on a hole has already been returned to normal inside HitsMask.
  HitsMask(point);
  return true;
}

bool TButton::OnMouseMove(const TPoint& point) {
  // A miss answers false, leaving the event unhandled by this button.
  if (HitsMask(point)) {
    return false;
  }
  // Only a normal button lights up; a pressed one stays pressed while the pointer moves on it.
  if (GetVisualState() == kNormal) {
    SetState(kRollOver);
    SetMouseCapture(true);
  }
  return true;
}

bool TButton::OnMouseUp(const TPoint& point) {
  // A press that was abandoned (the button is back at normal) or a release that misses does
  // nothing more.
  if (GetVisualState() == kNormal || HitsMask(point)) {
    return true;
  }
  // Press answering false has already returned the button to normal.
  if (GetVisualState() == kPressed && !Press()) {
    return true;
  }
  // A button that is no longer active after the press goes back to normal instead of lighting up.
  if (IsActive()) {
    SetState(kRollOver);
  } else {
    OnMouseLeave();
  }
  return true;
}

bool TButton::OnMouseLeave() {
  const int32_t visual = GetVisualState();
  if (visual == kPressed || visual == kRollOver) {
    SetMouseCapture(false);
  }
  SetState(kNormal);
  return true;
}

// --- pressing ---

bool TButton::Press() {
  SetVisualState(kActivated, kPressed);
  PlaySound(kPressed);
  // Activate answers true only when the action removed the button from the screen; then no toggle
  // state changes.
  if (!Activate(this)) {
    if (GetType() == kRadio) {
      SetToggleState(true);
    } else if (GetType() == kToggle) {
      Toggle();
    }
    TWindowManager* manager = TWindowManager::Instance();
    // When the press left a different modal on top, the button is returned to normal instead of
    // staying lit.
    if (manager != nullptr && manager->GetTopModal() == GetModalParent()) {
      return true;
    }
  }
  OnMouseLeave();
  return false;
}

bool TButton::Activate(TButton* button) {
  TWindowManager* manager = TWindowManager::Instance();
  if (button == nullptr || manager == nullptr) {
    return false;
  }
  const uint32_t buttonFlags = button->GetFlags();
  if ((buttonFlags & kCloseButton) != 0) {
    if (TModalWindow* modal = button->GetModalParent()) {
      // The modal is closed with the button's name as its answer before any message is posted.
      manager->CloseModalAnswering(*modal, button->GetName());
    }
  }
  const bool toParent = (buttonFlags & kSendToParent) != 0;
  TWindow* target = button->GetParent();
  if (toParent) {
    TModalWindow* top = manager->GetTopModal();
    // With no modal open, the message has no target window.
    target = top != nullptr ? top->GetParent() : nullptr;
  }
  auto* message = new TMessage(kButtonPress, button->GetName(), target);
  // Without an action the message is always posted and the answer is false.
  if (button->action == nullptr) {
    manager->PostMessage(message);
    return false;
  }
  button->action->Run(button);
  if (IsInsideScreen(button)) {
    manager->PostMessage(message);
    return false;
  }
  // The action took the button's dialog away: its message would reach a
  // window that is going, unless it was meant for the parent anyway.
  if (toParent) {
    manager->PostMessage(message);
  } else {
    delete message;
  }
  return true;
}

// --- radio groups ---

void TRadioButtonSpider::Run() {
  TWindow* parent = button->GetParent();
  if (parent == nullptr) {
    return;
  }
  // The child list keeps the newest child in front: creation order is the
  // walk from the back.
  secondPass = false;
  groupStart = nullptr;
  parent->Walk(*this, true);
  // When no group start was found, no button is switched off.
  if (groupStart == nullptr) {
    return;
  }
  secondPass = true;
  inGroup = false;
  parent->Walk(*this, true);
}

bool TRadioButtonSpider::Visit(TWindow* window) {
  const bool beginsGroup = (window->GetFlags() & kBeginGroup) != 0;
  if (!secondPass) {
    // A button that begins a group is the start of its own group, not a
    // member of the one before it.
    if (beginsGroup) {
      // If the button itself begins a group, groupStart ends as the button. For siblings made in
      // the order A (begins a group), B, C, D (begins a group), E, pressing C gives groupStart A
      // on the first pass.
      groupStart = window;
    }
    // Visit answers false at the button itself, which ends the first pass.
    return window != button;
  }
  if (!inGroup) {
    if (window != groupStart) {
      return true;
    }
    inGroup = true;
  } else if (beginsGroup) {
    // The next group start answers false and ends the second pass; in the example, the walk stops
    // at D.
    return false;
  }
  if (window != button) {
    if (TButton* other = WindowCast<TButton>(window)) {
      // Switching off does not start another spider, since SetToggleState runs one only when
      // switching on.
      other->SetToggleState(false);
    }
  }
  return true;
}

}  // namespace RE50
