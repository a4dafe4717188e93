/*
 * Implements the modal window, the root of a dialog. It owns the task list, clock, capture list,
 * cover set, remembered focus child and hot keys of its windows. Enter and Escape press the
 * default or cancel button found in its tree, or else post kDefaultAction to the focus window.
 * Modified keys are turned into hot-key button presses. kCloseWindow and "http=" messages are
 * handled here. TScreen fills the viewport at the bottom of the stack, and TLayeredWindow keeps
 * per-layer child lists and shows one layer at a time. NormalizeHotKey is the single form used
 * both by RegisterHotkey to store keys and by OnKeyDown to look them up, so the two paths must
 * keep agreeing.
 */
#include "core/ui/modal_window.h"

#include <algorithm>

#include "core/log/log.h"
#include "core/platform/key_codes.h"
#include "core/render/renderer.h"
#include "core/services/engine_services.h"
#include "core/ui/button.h"
#include "core/ui/message.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_spiders.h"

namespace RE50 {

namespace {

const TString kWebPrefix("http=");

// Compares the first prefix-length characters of the text with the prefix; for example "http=abc"
// against "http=" is true.
bool StartsWith(const TString& text, const char* prefix) {
  const TString start(prefix);
  return text.Substring(0, start.Length()).Equals(start);
}

// Finds the buttons Enter and Escape activate: depth first, each window
// before its children, a later active button replacing an earlier one. Once
// a button leaves both found, the rest of its child list is skipped (the
// enclosing lists go on).
class FindDefault : public TWindowSpider {
 public:
  // Returning false makes the parent's Walk skip the remaining siblings. A button that leaves only
  // one of the two found still has its own children walked below.
  bool Visit(TWindow* window) override {
    if (TButton* button = WindowCast<TButton>(window); button != nullptr && button->IsActive()) {
      if ((button->GetFlags() & kDefaultButton) != 0) {
        defaultButton = button;
      }
      if ((button->GetFlags() & kCancelButton) != 0) {
        cancelButton = button;
      }
      if (defaultButton != nullptr && cancelButton != nullptr) {
        return false;
      }
    }
    window->Walk(*this);
    return true;
  }

  TButton* defaultButton = nullptr;
  TButton* cancelButton = nullptr;
};

}  // namespace

// --- TModalWindow ---

TModalWindow::TModalWindow(const TString& windowName) : TWindow(windowName), clock(TClock::Create()) {
  // DeliverMessage stops climbing the parent chain at a window with kModalRoot.
  flags |= kModalRoot;
}

TModalWindow::~TModalWindow() {
  if (TWindowManager* manager = TWindowManager::Instance()) {
    // The message is posted before the lists are cleared and while the id string is still
    // available.
    manager->PostMessage(new TMessage(kModalClosed, GetIdString(), nullptr));
  }
  // The tasks animate this window's children: they go before the children.
  tasks.Clear();
  captures.Clear();
  hotKeys.clear();
  cover.clear();
  focusChild = nullptr;
  if (TWindowManager* manager = TWindowManager::Instance()) {
    // False tells the manager that this window no longer keeps a focus child.
    manager->TrackFocusKeeper(this, false);
  }
}

bool TModalWindow::OnAttached() {
  // The clock of this window's animations resumes once the window is attached.
  clock->Resume();
  return true;
}

void TModalWindow::PostChildrenInit(const TWindowStyle& style) {
  // The window is sized to its children before the base post-initialisation runs.
  FitToChildren();
  TWindow::PostChildrenInit(style);
}

bool TModalWindow::OnMessage(TMessage* message) {
  if (message->type == kCloseWindow) {
    // An unnamed close is not consumed, so delivery goes on to the focus child and the scripts.
    if (message->name.IsEmpty()) {
      return false;
    }
    if (TWindowManager* manager = TWindowManager::Instance()) {
      // The named modal window is popped, and that window need not be this one; the message counts
      // as taken even when there is no manager.
      manager->DoPopModal(message->name);
    }
    return true;
  }
  if (StartsWith(message->name, "http=")) {
    // The address is everything after the prefix: "http=abc" gives "abc". A message with an empty
    // address is still consumed.
    const TString address = message->name.Substring(kWebPrefix.Length());
    if (address.NotEmpty()) {
      LaunchBrowser(address);
    }
    return true;
  }
  return false;
}

bool TModalWindow::OnMouseDown(const TPoint&) {
  TWindowManager* manager = TWindowManager::Instance();
  // A click only moves the focus back to the remembered child. It returns false when there is
  // nothing to move, so the click goes on to others.
  if (focusChild == nullptr || manager == nullptr || manager->GetFocus() == focusChild) {
    return false;
  }
  manager->SetFocus(focusChild);
  return true;
}

bool TModalWindow::OnChar(const TString& text) {
  // Only the first character of the text is examined.
  const uint32_t c = text.CharAt(0);
  if (c != static_cast<uint32_t>(kKeyEnter) && c != static_cast<uint32_t>(kKeyEscape)) {
    return false;
  }
  FindDefault found;
  Walk(found);
  TButton* button = c == static_cast<uint32_t>(kKeyEnter) ? found.defaultButton : found.cancelButton;
  // An activation that took the dialog away ends the stroke; otherwise the
  // focus window hears of it too.
  if (button != nullptr && TButton::Activate(button)) {
    return true;
  }
  TWindowManager* manager = TWindowManager::Instance();
  // When nothing holds the focus, the modal window itself is the target, so the message climbs
  // from here.
  TWindow* target = manager != nullptr && manager->GetFocus() != nullptr ? manager->GetFocus() : this;
  TWindow::DeliverMessage(target, new TMessage(kDefaultAction, TString(), nullptr));
  return true;
}

TButton* TModalWindow::FindCancelButton() {
  FindDefault found;
  Walk(found);
  return found.cancelButton;
}

bool TModalWindow::OnKeyDown(int32_t key, int32_t modifiers) {
  TString text;
  // The prefixes are built in the order shift-, ctrl-, alt-, which is the order NormalizeHotKey
  // writes.
  if ((modifiers & kModShift) != 0) text += "shift-";
  if ((modifiers & kModCtrl) != 0) text += "ctrl-";
  if ((modifiers & kModAlt) != 0) text += "alt-";
  text += KeyName(key);
  TString button = HotKeyButton(NormalizeHotKey(text));
  if (button.IsEmpty()) {
    // "@" keys fire whatever modifiers are held; they are looked up in the
    // form they were registered in.
    button = HotKeyButton(NormalizeHotKey(TString("@") + KeyName(key)));
  }
  if (button.IsEmpty()) {
    return false;
  }
  PressHotKeyButton(button);
  // A hot key that fired also asks that the next character be swallowed.
  SetSwallowNextChar(true);
  return true;
}

void TModalWindow::OnGainFocus(TWindow*) {
  // Gaining the focus passes it straight on to the remembered child, when there is one.
  if (focusChild != nullptr) {
    if (TWindowManager* manager = TWindowManager::Instance()) {
      manager->SetFocus(focusChild);
    }
  }
}

void TModalWindow::RegisterHotkey(const TString& keyText, const TString& buttonName) {
  // Normalising first makes "Ctrl-s" and "ctrl-S" one entry, stored as "ctrl-S".
  const TString key = NormalizeHotKey(keyText);
  if (buttonName.IsEmpty()) {
    hotKeys.erase(key);
  } else {
    hotKeys[key] = buttonName;
  }
}

TString TModalWindow::HotKeyButton(const TString& normalisedKey) const {
  const auto it = hotKeys.find(normalisedKey);
  return it != hotKeys.end() ? it->second : TString();
}

void TModalWindow::PressHotKeyButton(const TString& buttonName) {
  // The button is looked up by name at press time, so the hot key may name a button that does not
  // exist yet. A missing child, or one that is not a button, is only logged.
  if (TButton* button = WindowCast<TButton>(FindChild(buttonName, -1))) {
    button->Press();
    return;
  }
  LogWrite(TString::Format("ERROR: Hot key button not found. Button:'%s'", buttonName.CStr()));
}

void TModalWindow::AddCapture(TWindow* window) {
  // Null and duplicate windows are ignored, so a window is in the list at most once.
  if (window != nullptr && !ListHolds(captures, window)) {
    captures.PushBack(window);
  }
}

void TModalWindow::RemoveCapture(TWindow* window) {
  if (ListHolds(captures, window)) {
    // The flag is raised only when a window was actually removed.
    captureChanged = true;
    EraseWindow(captures, window);
  }
}

bool TModalWindow::IsCaptured(const TWindow* window) const {
  return ListHolds(captures, window);
}

void TModalWindow::SetCovered(TWindow* window, bool covers) {
  if (covers) {
    cover.insert(window);
  } else {
    cover.erase(window);
  }
  // The set counts each window once: the first cover sets kOpaque, and removing the last one
  // clears it.
  SetFlags(cover.empty() ? flags & ~kOpaque : flags | kOpaque);
}

void TModalWindow::SetFocusChild(TWindow* child) {
  focusChild = child;
  TWindowManager* manager = TWindowManager::Instance();
  if (manager != nullptr) {
    // The manager is told whether this window now keeps a focus child.
    manager->TrackFocusKeeper(this, child != nullptr);
  }
  // The focus moves only when this modal window holds it itself, so a focus already inside stays
  // where it is.
  if (child != nullptr && manager != nullptr && manager->GetFocus() == this) {
    manager->SetFocus(child);
  }
}

// --- TScreen ---

TScreen::TScreen() : TModalWindow("_screen_") {
  flags |= kOpaque;
}

void TScreen::Draw() {
  // noFill overrides fill, even while this window is the top of the stack.
  if (noFill) {
    return;
  }
  TWindowManager* manager = TWindowManager::Instance();
  const bool isTop = manager != nullptr && manager->GetTopModal() == this;
  if (!fill && !isTop) {
    return;
  }
  TRenderer& renderer = TRenderer::Instance();
  const TRect viewport = renderer.GetViewport();
  // The rectangle starts at 0,0 and takes only the viewport's width and height.
  renderer.FillRect(TRect(0, 0, viewport.Width(), viewport.Height()), fillColor, nullptr);
}

// --- TLayeredWindow ---

TLayeredWindow::TLayeredWindow(uint32_t layerCount) : layers(layerCount) {}

bool TLayeredWindow::AddChild(TWindow* child, bool notify) {
  if (!TWindow::AddChild(child, notify)) {
    return false;
  }
  // A new child goes to the front of a layer, and a child already in that layer is not added
  // twice.
  const auto putInFront = [child](std::vector<TWindow*>& layer) {
    if (std::find(layer.begin(), layer.end(), child) == layer.end()) {
      layer.insert(layer.begin(), child);
    }
  };
  if (currentLayer == kAllLayers) {
    for (std::vector<TWindow*>& layer : layers) {
      putInFront(layer);
    }
  } else if (currentLayer >= 0 && static_cast<size_t>(currentLayer) < layers.size()) {
    putInFront(layers[static_cast<size_t>(currentLayer)]);
  }
  return true;
}

void TLayeredWindow::RemoveChild(TWindow* child) {
  TWindow::RemoveChild(child);
  for (std::vector<TWindow*>& layer : layers) {
    // The child is removed from every layer, because under kAllLayers it was put into all of them.
    layer.erase(std::remove(layer.begin(), layer.end(), child), layer.end());
  }
}

void TLayeredWindow::SelectLayer(int32_t layer) {
  if (layer == currentLayer) {
    return;
  }
  currentLayer = layer;
  // The walk clears kVisible on the windows it visits before any are shown again.
  TWindowClearFlags hide(~static_cast<uint32_t>(kVisible), false);
  Walk(hide);
  // Only the windows listed in that layer get kVisible back; everything else stays hidden.
  const int32_t shown = layer == kAllLayers ? 0 : layer;
  if (shown >= 0 && static_cast<size_t>(shown) < layers.size()) {
    for (TWindow* window : layers[static_cast<size_t>(shown)]) {
      window->SetFlags(window->GetFlags() | kVisible);
    }
  }
  if (TWindowManager* manager = TWindowManager::Instance()) {
    // The window manager is told to redraw.
    manager->Invalidate();
  }
}

// --- hot keys ---

TString NormalizeHotKey(const TString& text) {
  TString lower = text;
  lower.ToLower();
  TString result;
  TString key;
  // The "@" form keeps no modifiers. The length test sends a lone "@" down the other path, where
  // it becomes the key itself.
  if (lower.Length() > 1 && lower.CharAt(0) == '@') {
    result = "@";
    key = lower.Substring(1);
  } else {
    // Modifiers are found anywhere in the text, but they are written out in a fixed order.
    const bool shift = lower.FindString("shift-") >= 0;
    const bool control = lower.FindString("control-") >= 0;
    const bool ctrl = control || lower.FindString("ctrl-") >= 0;
    const bool alt = lower.FindString("alt-") >= 0;
    int32_t skipped = 0;
    if (shift) {
      result += "shift-";
      skipped += 6;
    }
    if (ctrl) {
      result += "ctrl-";
      // skipped counts the characters of the modifier words as spelled in the input. For example,
      // "Alt-Shift-x" becomes "alt-shift-x", skips 6 + 4 = 10 characters, leaves the key "x", and
      // the result is "shift-alt-X".
      skipped += control ? 8 : 5;
    }
    if (alt) {
      result += "alt-";
      skipped += 4;
    }
    // The min keeps the start of the key within the text.
    key = lower.Substring(std::min(skipped, lower.Length()));
  }
  if (key.Length() == 1) {
    const uint32_t c = key.CharAt(0);
    // A single letter is upper-cased, while longer key names such as "f1" stay lower-case.
    result.AppendChar(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  } else {
    result += key;
  }
  return result;
}

}  // namespace RE50
