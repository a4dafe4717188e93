#include "core/ui/window_manager.h"

#include <lua5.1/lua.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/engine/engine.h"
#include "core/engine/renderer_seam.h"
#include "core/log/log.h"
#include "core/lua/lua_binding.h"
#include "core/render/renderer.h"
#include "core/services/engine_services.h"
#include "core/ui/message.h"
#include "core/ui/modal_window.h"
#include "core/ui/window.h"
#include "core/ui/window_script.h"
#include "core/ui/window_spiders.h"
#include "core/ui/xsell_window.h"

namespace RE50 {

namespace {

void LuaSetTopModalOnly(bool on) {
  if (TWindowManager* manager = TWindowManager::Instance()) {
    manager->SetTopModalOnly(on);
  }
}

// Takes every element out of the list, in order.
std::vector<TWindow*> TakeAll(TZtLinkList<TWindow*>& list) {
  std::vector<TWindow*> taken = WindowsIn(list);
  list.Clear();
  return taken;
}

bool Contains(const TRect& rect, int32_t x, int32_t y) {
  return rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
}

bool IsMouseEvent(int32_t type) {
  return type == kEventLeftDown || type == kEventButton || type == kEventLeftUp || type == kEventMouseMove ||
         type == kEventMouseHover;
}

bool IsKeyEvent(int32_t type) {
  return type == kEventKeyDown || type == kEventKeyUp || type == kEventChar;
}

int32_t MouseMode() {
  TEngine* engine = GetEngine();
  return engine != nullptr ? engine->GetMouseMode() : 0;
}

// The event with its point moved into the window's coordinates.
TEvent InWindow(const TEvent& event, const TWindow* window) {
  TEvent local = event;
  const TPoint point = window->ScreenToLocal(TPoint(event.x, event.y));
  local.x = point.x;
  local.y = point.y;
  return local;
}

bool IsWithin(const TWindow* window, const TWindow* ancestor) {
  for (const TWindow* w = window; w != nullptr; w = w->GetParent()) {
    if (w == ancestor) {
      return true;
    }
  }
  return false;
}

// Whether a window remembered for a modal window may have the keyboard
// back: still in it and taking input.
bool CanTakeFocusBack(const TWindow* window, const TWindow* modal) {
  return IsWithin(window, modal) && window->IsActive();
}

}  // namespace

TWindowManager::TWindowManager() = default;

TWindowManager::~TWindowManager() {
  DestroyAll();
}

TWindowManager* TWindowManager::Instance() {
  return GetWindowManager(GetEngine());
}

// --- the root script ---

void TWindowManager::AttachScript(TWindowScript* rootScript) {
  script = rootScript;
  if (script == nullptr) {
    return;
  }
  if (TModalWindow* top = GetTopModal()) {
    script->PushCreationWindow(top);
  }
  BindLuaFunction(script->GetState(), "SetTopModalOnly", &LuaSetTopModalOnly);
  script->RegisterWindowType("XSellWindow", &TXSellWindow::Create);
  if (TEngine* engine = GetEngine()) {
    engine->AddTask(script);
  }
}

bool TWindowManager::SetScriptFlag(bool on) {
  if (script == nullptr) {
    return false;
  }
  return script->SetStringTableFlag(on ? 1 : 0) != 0;
}

void TWindowManager::RegisterWindowType(const TString& typeName, TWindowFactory factory) {
  if (script != nullptr) {
    script->RegisterWindowType(typeName, factory);
  }
}

void TWindowManager::RunScriptOnWindow(TWindow* window, const TString& luaText) {
  if (script == nullptr) {
    return;
  }
  script->RunOnWindow(window, luaText);
}

void TWindowManager::DisplayDialog(const TString& scriptFile, const TString& body, const TString& title,
                                   const TString& dialogName) {
  if (script == nullptr) {
    return;
  }
  lua_State* L = script->GetState();
  const int top = lua_gettop(L);
  GetLuaGlobal(L, "DisplayDialog");
  lua_newtable(L);
  LuaPush(L, scriptFile);
  lua_rawseti(L, -2, 1);
  LuaPush(L, body);
  lua_setfield(L, -2, "body");
  LuaPush(L, title);
  lua_setfield(L, -2, "title");
  LuaPush(L, dialogName);
  lua_setfield(L, -2, "name");
  // The script's error policy logs a failure (also a missing function).
  script->RunFunction(1, 0);
  if (script->GetState() == L) {
    lua_settop(L, top);
  }
}

// --- the modal stack ---

bool TWindowManager::SetScreen(TScreen* rootScreen) {
  screen = rootScreen;
  if (rootScreen == nullptr) {
    return false;
  }
  PushModal(rootScreen);
  int32_t width = 0;
  int32_t height = 0;
  GetDisplaySize(width, height);
  rootScreen->SetSize(width, height);
  return rootScreen->OnAttached();
}

void TWindowManager::PushModal(TModalWindow* window) {
  if (window == nullptr) {
    return;
  }
  if (std::find(modalStack.begin(), modalStack.end(), window) != modalStack.end()) {
    LogWrite(TString::Format("Warning: PushModal of a window already on the modal stack[%p:%s]",
                             static_cast<void*>(window), window->GetName().CStr()));
    return;
  }
  if (TModalWindow* covered = GetTopModal()) {
    EndPress(covered);
  }
  // The release may have opened a dialog of its own: the new one goes over
  // whatever is on top now.
  TModalWindow* oldTop = GetTopModal();
  if (oldTop != nullptr) {
    if (focus != nullptr && IsWithin(focus, oldTop)) {
      coveredFocus[oldTop] = focus;
    } else {
      coveredFocus.erase(oldTop);
    }
  }
  modalStack.push_front(window);
  if (oldTop != nullptr) {
    oldTop->AddChild(window, false);
    oldTop->GetClock()->Pause();
  }
  SetFocus(window);
  if (script != nullptr) {
    script->ResetCreationStack(window);
  }
  window->OnAttached();
  if (window->GetWidth() == 0 && window->GetParent() != nullptr) {
    window->SetSize(window->GetParent()->GetWidth(), window->GetParent()->GetHeight());
  }
  Invalidate();
}

void TWindowManager::EndPress(TModalWindow* covered) {
  // A button held down goes back without its click.
  for (TWindow* captured : covered->CapturedWindows()) {
    if (captured->GetModalParent() != nullptr) {
      captured->OnMouseLeave();
    }
  }
  if (!leftHeld) {
    return;
  }
  // The hand has not let go, but the press is over for the covered
  // windows: it ends where the pointer was last seen, as a release there
  // would end it (a slider lets go of its knob where it stands, the board
  // of its token, the button under the pointer no longer shows pressed
  // and does not click). Whatever takes no release is not told to go on.
  leftHeld = false;
  pressEnded = true;
  TEvent release;
  release.type = kEventLeftUp;
  release.x = pointer.Point().x;
  release.y = pointer.Point().y;
  if (DispatchToCaptured(covered, release) || GetTopModal() != covered) {
    return;
  }
  if (TWindow* hit = WindowAt(covered, pointer.Point())) {
    TWindow::DispatchEvent(hit, InWindow(release, hit));
  }
}

void TWindowManager::PopModal() {
  if (modalStack.empty()) {
    return;
  }
  TModalWindow* popped = modalStack.front();
  if (popped != nullptr && popped->GetParent() != nullptr) {
    popped->GetParent()->RemoveChild(popped);
  }
  SafeDestroyWindow(popped);
  modalStack.pop_front();
  coveredFocus.erase(popped);
  hiddenFocus.erase(popped);
  if (popped != nullptr) {
    popped->ClearTasks();
  }
  if (popped == screen) {
    screen = nullptr;
  }
  if (!modalStack.empty()) {
    TModalWindow* uncovered = modalStack.front();
    if (script != nullptr) {
      script->ResetCreationStack(uncovered);
    }
    TWindow* focusBack = TakeCoveredFocus(uncovered);
    if (focusBack == nullptr || focusBack == uncovered) {
      // A window hidden while it had the keyboard and shown again while
      // covered has it back now.
      TWindow* hidden = TakeHiddenFocus(uncovered);
      focusBack = hidden != nullptr ? hidden : uncovered;
    }
    SetFocus(focusBack);
  } else {
    // Nothing is left to hold the focus, and the popped window is going.
    SetFocus(nullptr);
    if (script != nullptr) {
      script->ResetCreationStack(nullptr);
    }
  }
  if (popped != nullptr) {
    TModalPoppedSpider popping;
    popped->Walk(popping);
  }
  Invalidate();
  stackChanged = true;
}

void TWindowManager::DoPopModal(const TString& nameOrId) {
  TModalWindow* named = nullptr;
  for (TWindow* w = GetTopModal(); w != nullptr; w = w->GetParent()) {
    if (w->GetName().Equals(nameOrId) || w->GetIdString().Equals(nameOrId)) {
      named = WindowCast<TModalWindow>(w);
      break;
    }
  }
  if (named != nullptr && std::find(modalStack.begin(), modalStack.end(), named) != modalStack.end()) {
    for (;;) {
      TModalWindow* wasTop = GetTopModal();
      PopModal();
      if (wasTop == named || modalStack.empty()) {
        break;
      }
    }
  }
  if (TModalWindow* top = GetTopModal()) {
    top->GetClock()->Resume();
  }
}

void TWindowManager::CloseModalAnswering(TModalWindow& dialog, const TString& answer) {
  PostMessage(new TMessage(kCloseWindow, dialog.GetIdString(), nullptr));
  if (script != nullptr) {
    script->SetModalReturn(dialog, answer);
  }
}

TWindow* TWindowManager::TakeCoveredFocus(TModalWindow* uncovered) {
  const auto found = coveredFocus.find(uncovered);
  if (found == coveredFocus.end()) {
    return nullptr;
  }
  TWindow* window = found->second;
  coveredFocus.erase(found);
  return CanTakeFocusBack(window, uncovered) ? window : nullptr;
}

TWindow* TWindowManager::TakeHiddenFocus(TModalWindow* modal) {
  const auto found = hiddenFocus.find(modal);
  if (found == hiddenFocus.end() || !CanTakeFocusBack(found->second, modal)) {
    return nullptr;
  }
  TWindow* window = found->second;
  hiddenFocus.erase(found);
  return window;
}

TModalWindow* TWindowManager::GetTopModal() const {
  return modalStack.empty() ? nullptr : modalStack.front();
}

// --- focus and overlays ---

void TWindowManager::SetFocus(TWindow* window) {
  if (window != nullptr && !window->IsModalRoot()) {
    hiddenFocus.erase(window->GetModalParent());
  }
  TWindow* previous = focus;
  focus = window;
  if (window != nullptr) {
    window->OnGainFocus(previous);
  }
}

void TWindowManager::OnWindowDeactivated(TWindow* window) {
  // A modal window going is the modal stack's business (PopModal).
  if (focus == nullptr || window->IsModalRoot() || !IsWithin(focus, window)) {
    return;
  }
  TModalWindow* modal = window->GetModalParent();
  if (modal == nullptr) {
    return;
  }
  // Noted first: the modal window may hand the keyboard straight on to its
  // focus child, which then holds it instead.
  hiddenFocus[modal] = focus;
  SetFocus(modal);
}

void TWindowManager::OnWindowActivated(TWindow* window) {
  // Only while the modal window holds the keyboard the hide gave it: with a
  // dialog over it, the keyboard comes back as that dialog closes.
  TModalWindow* modal = window->IsModalRoot() ? nullptr : window->GetModalParent();
  if (modal == nullptr || focus != modal) {
    return;
  }
  const auto found = hiddenFocus.find(modal);
  if (found == hiddenFocus.end() || !IsWithin(found->second, window)) {
    return;
  }
  if (TWindow* back = TakeHiddenFocus(modal)) {
    SetFocus(back);
  }
}

bool TWindowManager::AddOverlayWindow(TWindow* window) {
  if (window == nullptr) {
    return false;
  }
  overlays.PushFront(window);
  return window->OnAttached();
}

bool TWindowManager::RemoveOverlayWindow(TWindow* window) {
  return EraseWindow(overlays, window);
}

// --- events ---

void TWindowManager::HandleEvent(const TEvent& event) {
  if (TAssetManager* assets = GetAssetManager()) {
    assets->PumpLoader();
  }
  DeliverPendingMessages();
  if (event.type == kEventClose && script != nullptr && script->IsSuspended()) {
    script->Resume(0);
  }
  DestroyPendingWindows();
  // Kept also before there is a screen: the first screen may come up
  // under a pointer that has not moved since.
  TModalWindow* top = modalStack.empty() ? nullptr : modalStack.front();
  // The pointer resting (a hover event) lights nothing: only moves and
  // presses count as what the windows under the pointer were told.
  if (IsMouseEvent(event.type) && event.type != kEventMouseHover) {
    if (event.type == kEventLeftDown || event.type == kEventLeftUp) {
      leftHeld = event.type == kEventLeftDown;
    }
    const TPoint point(event.x, event.y);
    pointer.Saw(point, top, WindowAt(top, point), leftHeld);
    if (event.type == kEventLeftDown) {
      pressEnded = false;
    } else if (event.type == kEventLeftUp && std::exchange(pressEnded, false)) {
      return;
    }
  } else if (event.type == kEventMouseLeave) {
    pointer.Left();
  }
  if (modalStack.empty()) {
    return;
  }
  if (top == nullptr) {
    PostQuit(0);
    return;
  }
  if (IsMouseEvent(event.type)) {
    if (DispatchToCaptured(top, event)) {
      return;
    }
    if (event.type == kEventMouseMove && MouseMode() == 1) {
      return;
    }
    if (DispatchToOverlays(event)) {
      return;
    }
    DispatchToTopModal(top, event);
    return;
  }
  if (event.type == kEventMouseLeave) {
    LeaveCaptured(top);
    DeliverPendingMessages();
    return;
  }
  if (IsKeyEvent(event.type)) {
    DispatchKey(top, event);
    return;
  }
  if (event.type == kEventActivate) {
    return;
  }
  DeliverPendingMessages();
  TWindow::DispatchEvent(top, event);
}

bool TWindowManager::DispatchToCaptured(TModalWindow* top, const TEvent& event) {
  if (!top->HasCaptures()) {
    return false;
  }
  top->captureChanged = false;
  std::vector<TWindow*> rest = top->CapturedWindows();
  const int32_t mouseMode = MouseMode();
  while (!rest.empty()) {
    TWindow* captured = rest.front();
    rest.erase(rest.begin());
    if (!Contains(captured->GetScreenRect(), event.x, event.y) && mouseMode == 0) {
      captured->OnMouseLeave();
      if (!top->IsCaptured(captured)) {
        // The window let go of the pointer: the move is not its business.
        if (GetTopModal() != top) {
          return true;
        }
        top->captureChanged = false;
        ResyncCaptureWalk(top, rest);
        continue;
      }
    }
    TEvent local = event;
    if (!(event.type == kEventMouseMove && mouseMode != 0)) {
      local = InWindow(event, captured);
    }
    if (TWindow::DispatchEvent(captured, local) || GetTopModal() != top) {
      return true;
    }
    if (top->captureChanged) {
      top->captureChanged = false;
      ResyncCaptureWalk(top, rest);
    }
  }
  return false;
}

void TWindowManager::ResyncCaptureWalk(TModalWindow* top, std::vector<TWindow*>& rest) {
  rest.erase(std::remove_if(rest.begin(), rest.end(), [top](TWindow* w) { return !top->IsCaptured(w); }),
             rest.end());
}

void TWindowManager::LeaveCaptured(TModalWindow* top) {
  if (!top->HasCaptures()) {
    return;
  }
  top->captureChanged = false;
  std::vector<TWindow*> rest = top->CapturedWindows();
  while (!rest.empty()) {
    TWindow* captured = rest.front();
    rest.erase(rest.begin());
    captured->OnMouseLeave();
    if (GetTopModal() != top) {
      return;
    }
    if (top->captureChanged) {
      top->captureChanged = false;
      ResyncCaptureWalk(top, rest);
    }
  }
}

bool TWindowManager::DispatchToOverlays(const TEvent& event) {
  for (TWindow* overlay : WindowsIn(overlays)) {
    if ((overlay->GetFlags() & (kEnabled | kVisible)) != (kEnabled | kVisible)) {
      continue;
    }
    const TPoint point = overlay->ScreenToLocal(TPoint(event.x, event.y));
    TWindow* hit = overlay->HitTest(point, -1);
    if (hit != nullptr && TWindow::DispatchEvent(hit, InWindow(event, hit))) {
      DeliverPendingMessages();
      return true;
    }
  }
  return false;
}

void TWindowManager::DispatchToTopModal(TModalWindow* top, const TEvent& event) {
  TWindow* hit = top->HitTest(top->ScreenToLocal(TPoint(event.x, event.y)), -1);
  if (!TWindow::DispatchEvent(hit, InWindow(event, hit != nullptr ? hit : top)) && event.type == kEventLeftUp) {
    PostMessage(new TMessage(kPressAnyKey, "mouse:up", nullptr));
  }
  DeliverPendingMessages();
}

TWindow* TWindowManager::WindowAt(TModalWindow* top, const TPoint& point) {
  return top != nullptr ? top->HitTest(top->ScreenToLocal(point), -1) : nullptr;
}

void TWindowManager::RefreshPointer() {
  TModalWindow* top = GetTopModal();
  if (top == nullptr || !pointer.Known() || MouseMode() != 0) {
    return;
  }
  const TPoint point = pointer.Point();
  if (!pointer.Changed(top, WindowAt(top, point))) {
    return;
  }
  TEvent still;
  still.type = kEventMouseMove;
  still.x = point.x;
  still.y = point.y;
  pointerStill = true;
  HandleEvent(still);
  pointerStill = false;
}

void TWindowManager::DispatchKey(TModalWindow* top, const TEvent& event) {
  // A hot key that typed no character must not eat the next one typed.
  if (event.type == kEventKeyDown) {
    SetSwallowNextChar(false);
  }
  // A hidden or disabled focus window (itself or through an ancestor) takes
  // no keys: they go to the top modal window as without a focus window.
  if (focus != nullptr && focus->IsActive()) {
    if (!TWindow::DispatchEvent(focus, event) && event.type == kEventKeyDown) {
      const uint32_t character = static_cast<uint8_t>(event.code & 0xff);
      PostMessage(new TMessage(kPressAnyKey, TString::PlusChar("raw:", character), nullptr));
    }
  } else {
    TWindow::DispatchEvent(top, event);
  }
  DeliverPendingMessages();
}

// --- the frame ---

bool TWindowManager::Update(float) {
  TEngine* engine = GetEngine();
  if (engine == nullptr) {
    return false;
  }
  engine->GetTaskList().RunAll(kTaskPassUpdate);
  DeliverPendingMessages();
  if (TModalWindow* top = GetTopModal()) {
    top->RunTasks(kTaskPassUpdate);
  }
  DestroyPendingWindows();
  RefreshPointer();
  return true;
}

bool TWindowManager::Draw() {
  stackChanged = false;
  if (modalStack.empty()) {
    return false;
  }
  if (IsRendererReady()) {
    if (TEngine* engine = GetEngine()) {
      engine->GetTaskList().RunAll(kTaskPassDraw);
    }
    if (TModalWindow* top = GetTopModal()) {
      top->RunTasks(kTaskPassDraw);
    }
  }
  stackChanged = false;
  if (!IsRendererReady()) {
    return false;
  }
  TRenderer& renderer = TRenderer::Instance();
  if (!renderer.BeginDraw()) {
    return false;
  }
  renderer.ClearDepth(1.0f);
  redraw = false;
  DrawModalStack();
  // The overlay added last is drawn first, under the older ones.
  for (TWindow* overlay : WindowsIn(overlays)) {
    TWindow::DrawTree(overlay, 0);
  }
  renderer.EndDraw(true);
  return true;
}

void TWindowManager::DrawModalStack() {
  if (stackChanged || GetEngine() == nullptr || modalStack.empty() || !IsRendererReady()) {
    return;
  }
  if (topOnly) {
    TWindow::DrawTree(modalStack.front(), 0);
    return;
  }
  const TRect whole = screen != nullptr ? screen->GetScreenRect() : TRect();
  auto start = std::prev(modalStack.end());
  for (auto it = modalStack.begin(); it != modalStack.end(); ++it) {
    if (*it != nullptr && ((*it)->GetFlags() & kOpaque) != 0 && (*it)->GetScreenRect().ContainsRect(whole)) {
      start = it;
      break;
    }
  }
  // Bottom to top, from the start window; a pop in between ends the pass.
  std::vector<TModalWindow*> order(modalStack.begin(), std::next(start));
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (!IsRendererReady()) {
      return;
    }
    if (*it != nullptr) {
      TWindow::DrawTree(*it, 0);
    }
    if (stackChanged) {
      return;
    }
  }
}

// --- messages ---

void TWindowManager::PostMessage(TMessage* message) {
  if (message != nullptr) {
    messages.push_back(message);
  }
}

void TWindowManager::DeliverPendingMessages() {
  while (!messages.empty()) {
    TMessage* message = messages.front();
    messages.pop_front();
    DeliverMessageNow(message);
  }
}

void TWindowManager::DeliverMessageNow(TMessage* message) {
  if (message == nullptr) {
    return;
  }
  if (message->type == kQuitNow) {
    delete message;
    PostQuit(0);
    return;
  }
  TWindow* start = message->target;
  if (start == nullptr) {
    start = focus != nullptr ? focus : GetTopModal();
  }
  if (start == nullptr) {
    delete message;
    return;
  }
  TWindow::DeliverMessage(start, message);
}

void TWindowManager::OnScriptMessage(TMessage* message, TLuaFunction* command) {
  if (message != nullptr) {
    ReportDelivery(*message, nullptr);
  }
  if (script != nullptr) {
    script->OnScriptMessage(message, command);
    return;
  }
  LogWrite(TString::Format("TWindowManager::OnScriptMessage dumps message[%p] command[%p] without processing "
                           "[no script]",
                           static_cast<void*>(message), static_cast<void*>(command)));
  delete message;
  delete command;
}

void TWindowManager::ReportDelivery(const TMessage& message, const TWindow* taker) const {
  if (deliveryObserver) {
    deliveryObserver(message, taker);
  }
}

// --- destruction ---

void TWindowManager::SafeDestroyWindow(TWindow* window) {
  if (window == nullptr) {
    return;
  }
  if (ListHolds(pendingDestruction, window)) {
    LogWrite(TString::Format("Warning:: Calling SafeDestroyWindow twice on the same window[%p:%s]",
                             static_cast<void*>(window), window->GetName().CStr()));
  } else {
    pendingDestruction.PushBack(window);
  }
  for (TMessage* message : messages) {
    if (IsWithin(message->target, window)) {
      message->target = nullptr;
    }
  }
  RemoveFromCaptureLists(window);
}

void TWindowManager::DestroyPendingWindows() {
  if (pendingDestruction.IsEmpty()) {
    return;
  }
  // Windows queued while these are deleted go in the same pass. A window
  // deleted with its parent leaves the list on the way (OnWindowDestroyed).
  while (!pendingDestruction.IsEmpty()) {
    TWindow* window = pendingDestruction.Front();
    pendingDestruction.PopFront();
    delete window;
  }
  Invalidate();
}

void TWindowManager::RemoveFromCaptureLists(TWindow* window) {
  for (TWindow* w = GetTopModal(); w != nullptr; w = w->GetParent()) {
    if (TModalWindow* modal = WindowCast<TModalWindow>(w)) {
      modal->RemoveCapture(window);
    }
  }
}

void TWindowManager::TrackFocusKeeper(TModalWindow* modal, bool keeps) {
  if (keeps) {
    focusKeepers.insert(modal);
  } else {
    focusKeepers.erase(modal);
  }
}

void TWindowManager::OnWindowDestroyed(TWindow* window) {
  pointer.Forget(window);
  if (focus == window) {
    SetFocus(nullptr);
  }
  if (script != nullptr) {
    script->ForgetWindow(window);
  }
  RemoveFromCaptureLists(window);
  const auto forget = [window](TModalWindow* modal) {
    if (modal->GetFocusChild() == window) {
      modal->SetFocusChild(nullptr);
    }
    if (modal->IsCoveredBy(window)) {
      modal->SetCovered(window, false);
    }
  };
  for (TWindow* w = GetTopModal(); w != nullptr; w = w->GetParent()) {
    TModalWindow* modal = WindowCast<TModalWindow>(w);
    if (modal == nullptr) {
      break;
    }
    forget(modal);
  }
  // Modal windows off the stack remember focus children too.
  // (Clearing one takes it out of the set, so the walk goes over a copy.)
  for (TModalWindow* keeper : std::vector<TModalWindow*>(focusKeepers.begin(), focusKeepers.end())) {
    if (keeper->GetFocusChild() == window) {
      keeper->SetFocusChild(nullptr);
    }
  }
  // A modal window's remembered focus dies with the window that had it, and
  // with the modal window.
  const auto heldBy = [window](const auto& entry) { return entry.first == window || entry.second == window; };
  std::erase_if(coveredFocus, heldBy);
  std::erase_if(hiddenFocus, heldBy);
  // Nothing the manager holds may point at a deleted window: a window
  // deleted with its parent could otherwise be deleted again from the
  // pending list, and a modal window deleted outside PopModal would stay on
  // the stack.
  modalStack.remove_if([window](TModalWindow* modal) { return modal == window; });
  if (screen == window) {
    screen = nullptr;
  }
  EraseWindow(overlays, window);
  EraseWindow(pendingDestruction, window);
  for (TMessage* message : messages) {
    if (message->target == window) {
      message->target = nullptr;
    }
  }
}

void TWindowManager::DestroyAll() {
  while (!modalStack.empty()) {
    PopModal();
  }
  DestroyPendingWindows();
  for (TWindow* overlay : TakeAll(overlays)) {
    delete overlay;
  }
  while (!messages.empty()) {
    delete messages.front();
    messages.pop_front();
  }
}

}  // namespace RE50
