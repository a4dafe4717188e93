#include "core/ui/window_manager.h"

#include <lua.hpp>

#include <algorithm>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/engine/engine.h"
#include "core/engine/renderer_seam.h"
#include "core/log/log.h"
#include "core/render/renderer.h"
#include "core/services/engine_services.h"
#include "core/ui/window.h"
#include "core/ui/window_script.h"

namespace RE50 {

namespace {

int LuaSetTopModalOnly(lua_State* L) {
  if (TWindowManager* manager = TWindowManager::Instance()) {
    manager->SetTopModalOnly(lua_toboolean(L, 1) != 0);
  }
  return 0;
}

// Takes every element out of the list, in order.
std::vector<TWindow*> TakeAll(TZtLinkList<TWindow*>& list) {
  std::vector<TWindow*> taken;
  while (!list.IsEmpty()) {
    taken.push_back(list.Front());
    list.PopFront();
  }
  return taken;
}

}  // namespace

TWindowManager::TWindowManager() = default;

TWindowManager::~TWindowManager() {
  DestroyAll();
}

TWindowManager* TWindowManager::Instance() {
  return GetWindowManager(GetEngine());
}

void TWindowManager::AttachScript(TWindowScript* rootScript) {
  script = rootScript;
  if (script == nullptr) {
    return;
  }
  lua_State* L = script->GetState();
  lua_pushcfunction(L, &LuaSetTopModalOnly);
  lua_setglobal(L, "SetTopModalOnly");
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
  TModalWindow* oldTop = GetTopModal();
  modalStack.push_front(window);
  if (oldTop != nullptr) {
    oldTop->AddChild(window);
    oldTop->GetClock()->Pause();
  }
  SetFocus(window);
  window->OnAttached();
  if (window->GetWidth() == 0 && window->GetParent() != nullptr) {
    window->SetSize(window->GetParent()->GetWidth(), window->GetParent()->GetHeight());
  }
  Invalidate();
}

void TWindowManager::PopModal() {
  if (modalStack.empty()) {
    return;
  }
  TModalWindow* top = modalStack.front();
  if (top != nullptr && top->GetParent() != nullptr) {
    top->GetParent()->RemoveChild(top);
  }
  if (top != nullptr) {
    SafeDestroyWindow(top);
  }
  modalStack.pop_front();
  if (top != nullptr) {
    top->ClearTasks();
  }
  if (top == screen) {
    screen = nullptr;
  }
  SetFocus(modalStack.empty() ? nullptr : modalStack.front());
  Invalidate();
  stackChanged = true;
}

TModalWindow* TWindowManager::GetTopModal() const {
  return modalStack.empty() ? nullptr : modalStack.front();
}

void TWindowManager::SetFocus(TWindow* window) {
  TWindow* previous = focus;
  focus = window;
  if (window != nullptr) {
    window->OnGainFocus(previous);
  }
}

bool TWindowManager::AddOverlayWindow(TWindow* window) {
  if (window == nullptr) {
    return false;
  }
  overlays.PushFront(window);
  return window->OnAttached();
}

void TWindowManager::RunScriptOnWindow(TWindow*, const TString& luaText) {
  if (script != nullptr) {
    script->DoLuaString(luaText.CStr());
  }
}

void TWindowManager::HandleEvent(const TEvent& event) {
  if (TAssetManager* assets = GetAssetManager()) {
    assets->PumpLoader();
  }
  if (event.type == kEventClose && script != nullptr && script->IsSuspended()) {
    script->Resume(0);
  }
  DestroyPendingWindows();
  if (modalStack.empty()) {
    return;
  }
  if (modalStack.front() == nullptr) {
    PostQuit(0);
  }
}

bool TWindowManager::Update(float) {
  TEngine* engine = GetEngine();
  if (engine == nullptr) {
    return false;
  }
  engine->GetTaskList().RunAll(0);
  if (TModalWindow* top = GetTopModal()) {
    top->RunTasks(0);
  }
  DestroyPendingWindows();
  return true;
}

bool TWindowManager::Draw() {
  stackChanged = false;
  if (modalStack.empty()) {
    return false;
  }
  if (IsRendererReady()) {
    if (TEngine* engine = GetEngine()) {
      engine->GetTaskList().RunAll(1);
    }
    if (TModalWindow* top = GetTopModal()) {
      top->RunTasks(1);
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
  // The windows draw themselves once the window system draws.
  renderer.EndDraw(true);
  return true;
}

void TWindowManager::SafeDestroyWindow(TWindow* window) {
  if (window == nullptr) {
    return;
  }
  const std::vector<TWindow*> pending = WindowsIn(pendingDestruction);
  if (std::find(pending.begin(), pending.end(), window) != pending.end()) {
    LogWrite(TString::Format("Warning:: Calling SafeDestroyWindow twice on the same window[%p:%s]",
                             static_cast<void*>(window), window->GetName().CStr()));
    return;
  }
  pendingDestruction.PushBack(window);
}

void TWindowManager::DestroyPendingWindows() {
  if (pendingDestruction.IsEmpty()) {
    return;
  }
  // Windows queued while these are deleted go in the same pass.
  while (!pendingDestruction.IsEmpty()) {
    for (TWindow* window : TakeAll(pendingDestruction)) {
      delete window;
    }
  }
  Invalidate();
}

void TWindowManager::OnWindowDestroyed(TWindow* window) {
  if (focus == window) {
    SetFocus(nullptr);
  }
  if (screen == window) {
    screen = nullptr;
  }
  for (TModalWindow* modal : modalStack) {
    if (modal != nullptr && modal->GetFocusChild() == window) {
      modal->SetFocusChild(nullptr);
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
}

}  // namespace RE50
