// The window script's parts that know the engine's widgets: their type
// names and the Lua functions that read and change them.
#include <lua5.1/lua.h>

#include "core/lua/lua_binding.h"
#include "core/render/texture.h"
#include "core/ui/button.h"
#include "core/ui/image.h"
#include "core/ui/rich_text.h"
#include "core/ui/slider.h"
#include "core/ui/text_edit.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "core/ui/window_script_lookup.h"

namespace RE50 {

namespace {

TWindowManager* Manager() { return TWindowManager::Instance(); }

// Always hands Lua a string. It is empty when there is no manager or top modal, otherwise the text
// of a TText or the label of a TButton; a name that matches nothing gives a marker, so "score"
// gives "score_is_not_found".
TString GetLabel(TString name) {
  TWindowManager* manager = Manager();
  if (manager == nullptr || manager->GetTopModal() == nullptr) {
    return TString();
  }
  TWindow* window = FindUnderTopModal(name);
  if (window == nullptr) {
    return name + "_is_not_found";
  }
  // TText is tried before TButton, so a window matching both casts is read as text.
  if (TText* text = WindowCast<TText>(window)) {
    return text->GetText();
  }
  if (TButton* button = WindowCast<TButton>(window)) {
    return button->GetLabel();
  }
  return name + "_is_not_a_TText_window_or_TButton";
}

// Unlike GetLabel, this reports nothing back to Lua when the name finds neither a text window nor
// a button.
void SetLabel(TString name, TString text) {
  TWindow* window = FindUnderTopModal(name);
  if (TText* label = WindowCast<TText>(window)) {
    label->SetText(text);
  } else if (TButton* button = WindowCast<TButton>(window)) {
    button->SetLabel(text);
  }
}

// Text that a text window shows as it stands: a name the player typed is
// never taken for markup.
TString PlainText(TString text) { return EscapeRichText(text); }

// A raw Lua function taking a window name and a function. When the second argument is not a
// function, or the name finds no button, it returns nothing and changes nothing.
int SetCommand(lua_State* L) {
  if (!lua_isfunction(L, 2)) {
    return 0;
  }
  TButton* button = WindowCast<TButton>(FindUnderTopModal(LuaToString(L, 1)));
  if (button == nullptr) {
    return 0;
  }
  // Drops any arguments past the second, so the function is the top stack value when TLuaFunction
  // is made from L.
  lua_settop(L, 2);
  button->SetAction(new TButton::LuaAction(std::make_unique<TLuaFunction>(L)));
  return 0;
}

// The arguments are the window name, a texture name for TTexture::Get and a number passed to
// SetTexture as a float; a name that finds no image does nothing.
int SetBitmap(lua_State* L) {
  TImage* image = WindowCast<TImage>(FindUnderTopModal(LuaToString(L, 1)));
  if (image != nullptr) {
    image->SetTexture(TTexture::Get(LuaToString(L, 2)), static_cast<float>(LuaToNumber(L, 3)));
  }
  return 0;
}

bool ImageLoaded(TString name) {
  TImage* image = WindowCast<TImage>(FindUnderTopModal(name));
  return image != nullptr && image->GetTexture() != nullptr;
}

// Searches up the modal chain and changes only the first match; false tells Lua that no window had
// that name.
bool SetWindowVisible(TString name, bool visible) {
  const std::vector<TWindow*> found = FindUpModalChain(name);
  if (found.empty()) {
    return false;
  }
  TWindow* window = found.front();
  window->SetVisible(visible);
  if (TButton* button = WindowCast<TButton>(window); button != nullptr && !visible) {
    // A hidden button must not stay lit or pressed.
    button->OnMouseLeave();
  }
  if (Manager() != nullptr) {
    Manager()->Invalidate();
  }
  return true;
}

// Reads only the first match up the modal chain; a missing window, or one that is not a button,
// reads as off.
bool GetButtonToggleState(TString name) {
  const std::vector<TWindow*> found = FindUpModalChain(name);
  TButton* button = found.empty() ? nullptr : WindowCast<TButton>(found.front());
  return button != nullptr && button->GetToggleState();
}

// Unlike the getter, this sets every button up the modal chain that has the name.
void SetButtonToggleState(TString name, bool on) {
  for (TWindow* window : FindUpModalChain(name)) {
    if (TButton* button = WindowCast<TButton>(window)) {
      button->SetToggleState(on);
    }
  }
}

}  // namespace

// The type names a window script uses for each widget kind; "Bitmap" builds a TImage.
void TWindowScript::RegisterWidgetTypes() {
  RegisterWindowType("Slider", &TSlider::Create);
  RegisterWindowType("Bitmap", &TImage::Create);
  RegisterWindowType("Button", &TButton::Create);
  RegisterWindowType("Text", &TText::Create);
  RegisterWindowType("TextEdit", &TTextEdit::Create);
  RegisterWindowType("Window", &TWindow::Create);
}

void TWindowScript::RegisterWidgetFunctions() {
  lua_State* L = state;
  BindLuaFunction(L, "GetLabel", &GetLabel);
  BindLuaFunction(L, "SetLabel", &SetLabel);
  BindLuaFunction(L, "PlainText", &PlainText);
  BindLuaFunction(L, "SetCommand", &SetCommand);
  BindLuaFunction(L, "_SetBitmap", &SetBitmap);
  BindLuaFunction(L, "ImageLoaded", &ImageLoaded);
  BindLuaFunction(L, "SetWindowVisible", &SetWindowVisible);
  BindLuaFunction(L, "GetButtonToggleState", &GetButtonToggleState);
  BindLuaFunction(L, "SetButtonToggleState", &SetButtonToggleState);
}

}  // namespace RE50
