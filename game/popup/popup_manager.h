#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "core/base/engine_string.h"
#include "core/lua/owned_binding.h"
#include "game/popup/popup_request.h"

namespace RE50 {
class TModalWindow;
class TWindow;
}  // namespace RE50

// The game's hints, tips, confirmations and offers, shown one at a time in
// one popup dialog ("scripts/popup.lua") above whatever screen is up. The
// manager keeps the definitions read from the data file, the queue of
// requests (the front one is on screen), the dialog while a popup follows
// another, and the current player's seen tips. The game's update callback
// drives it once per frame; scripts call ShowPopup(id) and ClosePopup(n).
// One exists from the game's init to its shutdown. Main thread only.
class TPopupManager {
 public:
  // What the manager is doing with the front request.
  enum TState : int32_t { kIdle = 0, kFadingIn = 1, kShown = 2, kFadingOut = 3 };
  // Fades last this long, and popups are at least this far apart.
  static constexpr uint32_t kFadeMs = 300;
  // The game's screen the popups are placed on.
  static constexpr int32_t kScreenWidth = 800;
  static constexpr int32_t kScreenHeight = 600;

  // Told each request by id: the id and whether it came as a tip (a hook
  // for tests and tools; the popup is queued all the same).
  using TObserver = std::function<void(const RE50::TString& id, bool tip)>;

  // Makes the manager on the first call (binding the Lua ClosePopup and
  // ShowPopup on the root window script) and reads the definitions file;
  // later calls do nothing.
  static void Load(const RE50::TString& fileName);

  TPopupManager();
  ~TPopupManager();
  TPopupManager(const TPopupManager&) = delete;
  TPopupManager& operator=(const TPopupManager&) = delete;

  // Once per frame: fades the popup on screen, finishes it after its
  // fade-out, and opens the next one 300 ms after the last one closed.
  // Nothing moves while the game's window is inactive or the renderer draws.
  void Update();

  // Queues a copy of the request, at the front when urgent; its result slot
  // (when it has one) reads kPopupQueued.
  void Enqueue(const TPopupRequest& request, bool urgent);
  // The definition with the id, or null.
  const TPopupRequest* FindPopup(const RE50::TString& id) const;
  // Queues, before anything else waiting, what the player must hear about
  // their saved games: the text as it stands under the store's heading. An
  // empty text queues nothing.
  void ShowStoreNotice(const RE50::TString& notice);
  // Queues a copy of the definition (no result slot); an unknown id queues
  // nothing.
  void ShowPopupById(const RE50::TString& id, bool urgent);
  // Shows the popup once per player: queued when the player has not seen
  // the id, or when forced; the id is then stored as seen. A placement
  // (TPopupAlign bits) other than kPopupDefinedPlace replaces the definition's, for a tip
  // that must keep clear of what it speaks of.
  void ShowTip(const RE50::TString& id, bool force, int32_t popupAlign = kPopupDefinedPlace);
  // Adds the id to, or takes it from, the player's seen tips.
  void SetTipSeen(const RE50::TString& id, bool seen);
  // Lua ClosePopup(button): starts the fade-out of a popup fully shown;
  // ignored during its fade-in or when none is shown. Answers 0.
  int32_t ClosePopup(int32_t button);

  // The seen tips as stored: each id followed by ",".
  RE50::TString JoinTips() const;
  // Replaces the seen tips with the ids of the text; empty pieces and what
  // follows the last comma are skipped.
  void ParseTips(const RE50::TString& text);
  bool IsTipSeen(const RE50::TString& id) const { return seenTips_.count(id) != 0; }
  // Whether the current player has seen the tip, read from the player's
  // stored list (another player may have been chosen since the last read).
  bool HasPlayerSeenTip(const RE50::TString& id);

  // Ends the popup on screen after its fade-out: writes its result, takes
  // it from the queue, follows its chain and closes the dialog when nothing
  // waits.
  void FinishPopup();
  // The alpha of the popup window's texts, images and sprites.
  void SetAlpha(float alpha);

  void SetObserver(TObserver observer) { observer_ = std::move(observer); }

  // --- state, for screens and tests ---
  TState GetState() const { return state_; }
  bool IsShowing() const { return showing_; }
  bool IsDialogOpen() const { return dialogOpen_; }
  size_t QueueSize() const { return queue_.size(); }
  // The request on screen or next to show; null when none waits.
  const TPopupRequest* Front() const { return queue_.empty() ? nullptr : &queue_.front(); }
  RE50::TModalWindow* GetDialog() const { return dialog_; }
  RE50::TWindow* GetPopupWindow() const { return popup_; }
  size_t DefinitionCount() const { return definitions_.size(); }

 private:
  // The seen tips of the current player, or none without a session.
  void ReadTips();
  // With commit the store writes them at once; without, they are written
  // when the next popup opens (or at the store's next commit point).
  void StoreTips(bool commit);
  void QueueDefinition(const RE50::TString& id, bool urgent, int32_t popupAlign = kPopupDefinedPlace);
  // Lua ShowPopup(id): ShowPopupById, not urgent.
  void QueueDefinitionFromLua(const RE50::TString& id);
  // Lua AskPopup(id): queues the definition as a question, urgent, and
  // answers its ticket (0 for an unknown id). Lua PopupAnswer(ticket): the
  // question's result (kPopupQueued, kPopupShown, then 2 to 4 for the button
  // that closed it; -1 for an unknown ticket). A ticket is forgotten once
  // its answer was read.
  int32_t AskFromLua(const RE50::TString& id);
  int32_t AnswerFromLua(int32_t ticket);
  // Opens the dialog when needed and lays the front request out; false
  // when the dialog has no window for it.
  bool OpenFront(uint32_t now);
  void LayOutButtons(const TPopupRequest& request);
  void LayOutBody(const TPopupRequest& request);
  void PlaceArrow(const TPopupRequest& request);
  // Takes the front request from the queue with the result of the button,
  // following its chain only when asked.
  void EndFront(bool followChain);
  // Whether the dialog is still on the window manager's modal stack; when it
  // went behind the manager's back the manager forgets it.
  bool DialogAlive();
  void PlaySound(const char* id) const;

  TState state_ = kIdle;
  std::deque<TPopupRequest> queue_;
  bool showing_ = false;
  bool dialogOpen_ = false;
  uint32_t lastUpdate_ = 0;
  uint32_t lastClose_ = 0;
  // The manager's first update came: the frame of its first update is
  // drawn without a popup.
  bool updatedBefore_ = false;
  uint32_t fadeStart_ = 0;
  int32_t pressedButton_ = 0;
  RE50::TModalWindow* dialog_ = nullptr;
  uint32_t dialogSerial_ = 0;
  // The serial of the dialog's "popup-choice" window (0 without one): a
  // screen swapped in over the dialog empties the dialog's modal, which
  // stays on the stack holding the new screen.
  uint32_t choiceSerial_ = 0;
  RE50::TWindow* popup_ = nullptr;
  // Where the script put the shown popup's body, before the layout moved it.
  RE50::TRect bodyHome_;
  std::map<RE50::TString, TPopupRequest> definitions_;
  std::map<RE50::TString, bool> seenTips_;
  // Tips marked seen whose commit waits for the next popup to open.
  bool tipsUncommitted_ = false;
  int32_t buttonTop_ = 0;
  int32_t buttonPitch_ = 0;
  TObserver observer_;
  std::map<int32_t, std::shared_ptr<int32_t>> questions_;
  int32_t lastTicket_ = 0;
  RE50::TLuaBindingSet lua_;
};

// The manager made by TPopupManager::Load, or null.
TPopupManager* GetPopupManager();
void DestroyPopupManager();
