/*
 * Queues the level's tips and shows them one at a time through the popup manager, never while
 * another popup is up or queued. Each shown tip that has pages starts a kGapMs wait before the
 * next one can show. Until Open is called, only opening tips can show, and only as many as fit in
 * kOpeningPages in total; tips asked for in the meantime wait in the queue. Step runs the gap
 * clock and releases the next waiting tip.
 */
#include "game/level/level_tips.h"

#include <algorithm>

#include "game/popup/popup_manager.h"

using RE50::TString;

namespace {

// A chain longer than this is taken as a loop in the data file.
constexpr int32_t kLongestChain = 16;

bool PopupUp() {
  const TPopupManager* popups = GetPopupManager();
  return popups != nullptr && (popups->IsShowing() || popups->QueueSize() > 0);
}

}  // namespace

int32_t TLevelTips::PagesOf(const TString& id) const {
  const TPopupManager* popups = GetPopupManager();
  if (popups == nullptr) return 0;
  int32_t pages = 0;
  for (const TPopupRequest* page = popups->FindPopup(id); page != nullptr && pages < kLongestChain;
       page = page->next.IsEmpty() ? nullptr : popups->FindPopup(page->next)) {
    ++pages;
  }
  return pages;
}

bool TLevelTips::Seen(const TString& id) {
  TPopupManager* popups = GetPopupManager();
  // Without a popup manager every tip counts as seen, so nothing is queued or shown.
  return popups == nullptr || popups->HasPlayerSeenTip(id);
}

bool TLevelTips::MayShowNow() const {
  return open_ && GetPopupManager() != nullptr && !PopupUp() && sinceLastMs_ >= kGapMs;
}

void TLevelTips::Opening(const TString& id) {
  // Once the level is open, an opening tip is queued like any other tip.
  if (open_) {
    Ask(id);
    return;
  }
  if (Seen(id)) return;
  const int32_t pages = PagesOf(id);
  // One that does not fit stays unseen: a later level opens with it.
  if (pagesShown_ + pages > kOpeningPages) return;
  pagesShown_ += pages;
  GetPopupManager()->ShowTip(id, false);
}

void TLevelTips::Ask(const TString& id) {
  // A tip already seen, or already waiting, is not queued a second time.
  if (Seen(id) || std::find(waiting_.begin(), waiting_.end(), id) != waiting_.end()) return;
  waiting_.push_back(id);
  ShowNext();
}

void TLevelTips::AskNow(const TString& id, int32_t popupAlign) {
  // Goes around the queue, but still keeps the gap and the one-popup-at-a-time rule.
  if (!MayShowNow() || Seen(id)) return;
  GetPopupManager()->ShowTip(id, false, popupAlign);
  // A silent tip shows nothing and so starts no gap.
  if (PagesOf(id) > 0) sinceLastMs_ = 0;
}

void TLevelTips::Open() {
  if (open_) return;
  open_ = true;
  ShowNext();
}

void TLevelTips::Step(int32_t elapsedMs) {
  // While any popup is up or queued, the gap keeps restarting, so it is counted from when the last
  // popup closes.
  if (PopupUp()) {
    sinceLastMs_ = 0;
    return;
  }
  // Negative steps add nothing, and the count stops at kGapMs.
  sinceLastMs_ = std::min(kGapMs, sinceLastMs_ + std::max(0, elapsedMs));
  ShowNext();
}

void TLevelTips::ShowNext() {
  // Tips with no pages do not start a gap, so the loop keeps going and can show several of them in
  // one call.
  while (MayShowNow() && !waiting_.empty()) {
    const TString id = waiting_.front();
    waiting_.erase(waiting_.begin());
    if (Seen(id)) continue;
    GetPopupManager()->ShowTip(id, false);
    if (PagesOf(id) > 0) {
      sinceLastMs_ = 0;
      return;
    }
  }
}
