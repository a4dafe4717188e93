#include "game/level/level_tips.h"

#include <algorithm>

#include "game/popup/popup_manager.h"

using RE50::TString;

namespace {

// A chain longer than this is taken as a loop in the data file.
constexpr int32_t kLongestChain = 16;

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
  return popups == nullptr || popups->HasPlayerSeenTip(id);
}

void TLevelTips::Opening(const TString& id) {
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
  if (open_) {
    if (TPopupManager* popups = GetPopupManager()) popups->ShowTip(id, false);
    return;
  }
  if (Seen(id) || std::find(waiting_.begin(), waiting_.end(), id) != waiting_.end()) return;
  waiting_.push_back(id);
}

void TLevelTips::Open() {
  if (open_) return;
  open_ = true;
  std::vector<TString> waiting;
  waiting.swap(waiting_);
  TPopupManager* popups = GetPopupManager();
  if (popups == nullptr) return;
  for (const TString& id : waiting) popups->ShowTip(id, false);
}
