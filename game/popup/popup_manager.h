#pragma once
#include <cstddef>
#include <functional>
#include <set>

#include "core/base/engine_string.h"

// The game's popups and tips. Until the popup dialogs exist this manager
// shows nothing: a requested popup or tip is logged once per id, told to
// the observer a test sets and counts as queued until the next Update drops
// it. One exists from the game's init to its shutdown.
class TPopupManager {
 public:
  // Told each request: the id and whether it came as a tip.
  using TObserver = std::function<void(const RE50::TString& id, bool tip)>;

  // Makes the manager on the first call; later calls do nothing. The
  // definitions file is not read while no popup can be shown.
  static void Load(const RE50::TString& fileName);

  void Update() { queued_ = 0; }
  // The requests waiting; none is ever on screen.
  size_t QueueSize() const { return queued_; }
  bool IsShowing() const { return false; }
  void ShowPopupById(const RE50::TString& id, bool urgent);
  void ShowTip(const RE50::TString& id, bool force);

  void SetObserver(TObserver observer) { observer_ = std::move(observer); }

 private:
  void Request(const RE50::TString& id, bool tip);

  std::set<RE50::TString> logged_;
  size_t queued_ = 0;
  TObserver observer_;
};

// The manager made by TPopupManager::Load, or null.
TPopupManager* GetPopupManager();
void DestroyPopupManager();
