/*
 * Runs the game's popup queue. Load builds the single manager in gPopupManager and binds its Lua
 * calls, and requests enter queue_ through Enqueue or QueueDefinition. Update runs once per frame:
 * it opens the front request, fades it in, waits for ClosePopup to start the fade-out, then calls
 * EndFront, which pops the request, writes its result, queues its next or prev definition and pops
 * the modal dialog once nothing waits. OpenFront shows the modal once for a run of popups and lays
 * out buttons, body, picture and arrow inside its "popup-choice" window. Seen tips round-trip
 * through the game session as one comma-joined string.
 */
#include "game/popup/popup_manager.h"

#include <algorithm>

#include "core/log/log.h"
#include "core/render/renderer.h"
#include "core/services/engine_services.h"
#include "core/ui/button.h"
#include "core/ui/image.h"
#include "core/ui/modal_window.h"
#include "core/ui/rich_text.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"
#include "game/audio/root_lua_state.h"
#include "game/audio/sound_table.h"
#include "game/popup/window_fader.h"
#include "game/session/app_state.h"
#include "game/session/game_session.h"
#include "game/ui/anim_button.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/state_window.h"

using RE50::TString;
using RE50::TWindow;

namespace {

// The one manager: made by Load, deleted by DestroyPopupManager, answered by GetPopupManager; it
// is null before Load and after destruction.
TPopupManager* gPopupManager = nullptr;

constexpr const char* kDialogFile = "scripts/popup.lua";
// Buttons "button-1" to "button-3" in "buttonwrapper": button 2 ends a chain, button 3 follows the
// request's prev, and any other close follows next.
constexpr int32_t kButtonCount = 3;
// Taken from the top of the body area when the request has a title and the popup has a picture
// window.
constexpr int32_t kTitleHeight = 20;
// The body text keeps this much clear of its box's sides.
constexpr int32_t kBodyMargin = 12;

// A label from the data or from code: a string-table label shows its text,
// "#text" the text, anything else itself.
TString Label(const TString& text) {
  return TAnimButton::ResolveLabel(text);
}

// Right wins over left, and neither horizontal bit centres; bottom wins over top, and neither
// vertical bit centres. Left plus top thus sets no alignment flags at all.
int32_t RichTextAlign(int32_t bits) {
  int32_t align = 0;
  if ((bits & kPopupAlignRight) != 0) {
    align |= RE50::kHAlignRight;
  } else if ((bits & kPopupAlignLeft) == 0) {
    align |= RE50::kHAlignCenter;
  }
  if ((bits & kPopupAlignBottom) != 0) {
    align |= RE50::kVAlignBottom;
  } else if ((bits & kPopupAlignTop) == 0) {
    align |= RE50::kVAlignCenter;
  }
  return align;
}

// The edge of an extent placed at the near end, the far end or centred in
// the space.
int32_t Place(int32_t bits, int32_t nearBit, int32_t farBit, int32_t space, int32_t extent) {
  // The near bit wins when both are set. Centring halves each term on its own: a space of 800 and
  // an extent of 301 give 400 - 150 = 250.
  if ((bits & nearBit) != 0) return 0;
  if ((bits & farBit) != 0) return space - extent;
  return space / 2 - extent / 2;
}

}  // namespace

void TPopupManager::Load(const TString& fileName) {
  // Later calls keep the existing manager and its definitions; the file is not read again.
  if (gPopupManager != nullptr) {
    return;
  }
  gPopupManager = new TPopupManager();
  gPopupManager->definitions_ = ReadPopupDefinitions(fileName);
  // Without a root Lua state the manager still works from C++, only without these script calls.
  if (lua_State* L = RootLuaState("ShowPopup")) {
    gPopupManager->lua_.Bind(L, "ShowPopup", gPopupManager, &TPopupManager::QueueDefinitionFromLua);
    gPopupManager->lua_.Bind(L, "AskPopup", gPopupManager, &TPopupManager::AskFromLua);
    gPopupManager->lua_.Bind(L, "PopupAnswer", gPopupManager, &TPopupManager::AnswerFromLua);
  }
}

// lastUpdate_ starts at the current timer, so a ClosePopup before the first Update still stamps
// its fade from a real time.
TPopupManager::TPopupManager() : lastUpdate_(RE50::GetTimer()) {
  // Every manager binds ClosePopup here, while ShowPopup, AskPopup and PopupAnswer are bound only
  // by Load for the global one.
  if (lua_State* L = RootLuaState("ClosePopup")) {
    lua_.Bind(L, "ClosePopup", this, &TPopupManager::ClosePopup);
  }
}

TPopupManager::~TPopupManager() = default;

void TPopupManager::QueueDefinitionFromLua(const TString& id) {
  ShowPopupById(id, false);
}

int32_t TPopupManager::AskFromLua(const TString& id) {
  const TPopupRequest* definition = FindPopup(id);
  if (definition == nullptr) {
    return 0;
  }
  TPopupRequest request = *definition;
  // The copy gets its own shared slot; questions_ holds a second reference, so the answer outlives
  // the request leaving the queue.
  request.result = std::make_shared<int32_t>(kPopupQueued);
  // Tickets count up from 1, so the 0 returned for an unknown id never names a question.
  const int32_t ticket = ++lastTicket_;
  questions_[ticket] = request.result;
  Enqueue(request, true);
  return ticket;
}

int32_t TPopupManager::AnswerFromLua(int32_t ticket) {
  const auto found = questions_.find(ticket);
  if (found == questions_.end()) {
    return -1;
  }
  const int32_t answer = *found->second;
  // While the popup is queued or shown, the answer can be read again; once a button result is
  // written, one read forgets the ticket and later reads answer -1.
  if (answer > kPopupShown) {
    questions_.erase(found);
  }
  return answer;
}

// --- requests ---

void TPopupManager::Enqueue(const TPopupRequest& request, bool urgent) {
  // A request that already has a slot starts over as queued when it is queued again.
  if (request.result) {
    *request.result = kPopupQueued;
  }
  if (urgent) {
    // The popup on screen stays the front until it has closed: an urgent
    // request comes right after it.
    const bool frontOnScreen = showing_ && popup_ != nullptr && !queue_.empty();
    // Without a popup on screen, the urgent request goes before everything, including a front that
    // has not opened yet.
    queue_.insert(frontOnScreen ? queue_.begin() + 1 : queue_.begin(), request);
  } else {
    queue_.push_back(request);
  }
}

void TPopupManager::ShowStoreNotice(const TString& notice) {
  if (notice.IsEmpty()) {
    return;
  }
  TPopupRequest request;
  // A string-table label, resolved by Label only at layout time.
  request.title = "store-title";
  // "#": the text is shown as it stands, not looked up as a string id.
  request.msg = TString("#") + notice;
  Enqueue(request, true);
}

const TPopupRequest* TPopupManager::FindPopup(const TString& id) const {
  const auto found = definitions_.find(id);
  return found == definitions_.end() ? nullptr : &found->second;
}

void TPopupManager::QueueDefinition(const TString& id, bool urgent, int32_t popupAlign) {
  if (const TPopupRequest* definition = FindPopup(id)) {
    TPopupRequest request = *definition;
    // Popups queued by id carry no result slot; only AskFromLua attaches one.
    request.result.reset();
    // kPopupDefinedPlace keeps the definition's own placement; any other value replaces it.
    if (popupAlign != kPopupDefinedPlace) {
      request.popupAlign = popupAlign;
    }
    Enqueue(request, urgent);
  }
}

void TPopupManager::ShowPopupById(const TString& id, bool urgent) {
  // The observer hears the id even when it names no definition and nothing is queued.
  if (observer_) {
    observer_(id, false);
  }
  QueueDefinition(id, urgent);
}

void TPopupManager::ShowTip(const TString& id, bool force, int32_t popupAlign) {
  // Reread every time, since another player may be current since the last read.
  ReadTips();
  // Forcing shows a seen tip again and still records it as seen.
  if (IsTipSeen(id) && !force) {
    return;
  }
  if (observer_) {
    observer_(id, true);
  }
  QueueDefinition(id, false, popupAlign);
  // The tip counts as seen once it is queued, not once the player closes it.
  seenTips_[id] = true;
  // Written when it opens: the title queues its first tip while it is
  // built, and a commit there held the first picture back for the disk.
  StoreTips(false);
}

bool TPopupManager::HasPlayerSeenTip(const TString& id) {
  ReadTips();
  return IsTipSeen(id);
}

void TPopupManager::SetTipSeen(const TString& id, bool seen) {
  ReadTips();
  if (seen) {
    seenTips_[id] = true;
  } else {
    seenTips_.erase(id);
  }
  // Explicit changes to the seen tips are committed at once.
  StoreTips(true);
}

void TPopupManager::ReadTips() {
  TGameSession* session = GetGameSession();
  ParseTips(session != nullptr ? session->GetTips() : TString());
}

void TPopupManager::StoreTips(bool commit) {
  if (TGameSession* session = GetGameSession()) {
    session->SetTips(JoinTips(), commit);
  }
  // Kept so that Update commits the pending write before the next popup opens.
  tipsUncommitted_ = !commit;
}

TString TPopupManager::JoinTips() const {
  std::string text;
  // std::map keeps the ids sorted, so {"b","a"} is stored as "a,b,".
  for (const auto& [id, seen] : seenTips_) {
    text += id.CStr();
    text += ',';
  }
  return TString(text.c_str());
}

void TPopupManager::ParseTips(const TString& text) {
  seenTips_.clear();
  const std::string all = text.CStr();
  size_t start = 0;
  // Only pieces closed by a comma count: "a,,b" gives {a}, because the empty piece is skipped and
  // the trailing "b" has no comma; "a,b," gives {a,b}.
  for (size_t comma = all.find(',', start); comma != std::string::npos; comma = all.find(',', start)) {
    if (comma > start) {
      seenTips_[TString(all.substr(start, comma - start).c_str())] = true;
    }
    start = comma + 1;
  }
}

int32_t TPopupManager::ClosePopup(int32_t button) {
  // A press during the fade-in, during the fade-out or with nothing shown is dropped, so only the
  // first press on a fully shown popup counts.
  if (state_ == kShown && showing_) {
    PlaySound("POPUP-OUT");
    state_ = kFadingOut;
    // The fade-out is stamped with lastUpdate_, the same clock Update measures t against.
    fadeStart_ = lastUpdate_;
    pressedButton_ = button;
  }
  return 0;
}

// --- the frame ---

void TPopupManager::Update() {
  // The windows are left alone while a frame is being drawn.
  if (RE50::TRenderer::HasInstance() && RE50::TRenderer::Instance().IsDrawing()) {
    return;
  }
  // A popup opens at the earliest on the second update, once the screen
  // under it was drawn: it fades in from nothing, so the first picture would
  // show nothing of it, and making it (its script, pictures and sound) held
  // the program's first picture back.
  const bool firstUpdate = !updatedBefore_;
  // Set before the inactive check, so a first update while the app is inactive still counts as the
  // first.
  updatedBefore_ = true;
  const uint32_t now = RE50::GetTimer();
  lastUpdate_ = now;
  // Time still runs while inactive: t is measured from fadeStart_, so a fade that outlasted
  // kFadeMs completes on the first update after the app returns.
  if (!gAppActive) {
    return;
  }
  if (showing_ && !DialogAlive()) {
    RE50::LogWrite("Popups: the popup dialog was closed under the popup on screen");
    // Ends the front as closed without a button, so its chain is not followed.
    EndFront(false);
  }
  if (showing_ && popup_ != nullptr) {
    // Unsigned subtraction keeps t right across a wrap of the timer.
    const uint32_t t = now - fadeStart_;
    if (state_ == kFadingIn) {
      if (t < kFadeMs) {
        // For example, t = 150 of 300 ms gives an alpha of 0.5.
        SetAlpha(static_cast<float>(t) / kFadeMs);
      } else {
        SetAlpha(1.0f);
        state_ = kShown;
      }
    } else if (state_ == kFadingOut) {
      if (t < kFadeMs) {
        SetAlpha(1.0f - static_cast<float>(t) / kFadeMs);
      } else {
        state_ = kIdle;
        SetAlpha(0.0f);
        // EndFront takes the front away; the next request waits at least kFadeMs, measured from
        // lastClose_.
        FinishPopup();
      }
    }
  }
  // Nothing opens while a popup shows, while nothing waits, within kFadeMs of the last close, or
  // on the first update.
  if (showing_ || queue_.empty() || now - lastClose_ < kFadeMs || firstUpdate) {
    return;
  }
  // Tip writes deferred by ShowTip are committed here, before the next popup is built.
  if (tipsUncommitted_) {
    if (TGameSession* session = GetGameSession()) {
      session->CommitStore();
    }
    tipsUncommitted_ = false;
  }
  PlaySound("POPUP-IN");
  if (!OpenFront(now)) {
    // Without its window the popup can be neither laid out nor closed by a
    // button: it ends at once, as closed without one, so that the queue
    // goes on.
    showing_ = true;
    EndFront(false);
  }
}

bool TPopupManager::DialogAlive() {
  if (dialog_ == nullptr) {
    return false;
  }
  RE50::TWindowManager* manager = RE50::TWindowManager::Instance();
  if (manager != nullptr) {
    for (RE50::TModalWindow* modal : manager->ModalStack()) {
      // Both pointer and serial must match, so a new modal at a reused address does not pass as
      // the dialog.
      if (modal == dialog_ && modal->GetSerial() == dialogSerial_) {
        const TWindow* choice = dialog_->FindChild("popup-choice");
        if ((choice == nullptr ? 0 : choice->GetSerial()) == choiceSerial_) {
          return true;
        }
        // Its windows were cleared for another screen: the modal is no
        // longer ours to fade or close.
        break;
      }
    }
  }
  // Every path that fails forgets the dialog, so the next OpenFront displays a fresh one.
  dialog_ = nullptr;
  dialogOpen_ = false;
  popup_ = nullptr;
  return false;
}

bool TPopupManager::OpenFront(uint32_t now) {
  RE50::TWindowManager* manager = RE50::TWindowManager::Instance();
  if (dialogOpen_) {
    // Checks a dialog thought open; if it died, dialogOpen_ falls to false and a new dialog is
    // displayed below.
    DialogAlive();
  }
  if (!dialogOpen_ && manager != nullptr) {
    RE50::TModalWindow* before = manager->GetTopModal();
    // Success is judged by a new modal appearing on top, not by a return value.
    manager->DisplayDialog(kDialogFile, "quitconfirm", "quittitle", "popupdlg");
    RE50::TModalWindow* top = manager->GetTopModal();
    if (top != nullptr && top != before) {
      dialog_ = top;
      dialogSerial_ = top->GetSerial();
      dialogOpen_ = true;
    } else {
      RE50::LogWrite(TString::Format("Popups: the popup dialog %s did not open", kDialogFile));
    }
  }
  // The front is changed in place: the shown result and the default size are stored on the queued
  // request itself.
  TPopupRequest& request = queue_.front();
  fadeStart_ = now;
  if (request.result) {
    *request.result = kPopupShown;
  }
  if (request.size.IsEmpty()) {
    request.size = "popup";
  }
  popup_ = nullptr;
  if (dialog_ == nullptr) {
    return false;
  }
  // The shade is hidden only for requests without shade; otherwise it is left as the script set
  // it.
  if (TWindow* shade = dialog_->FindChild("shade"); shade != nullptr && !request.shade) {
    shade->SetVisible(false);
  }
  auto* choice = RE50::WindowCast<TStateWindow>(dialog_->FindChild("popup-choice"));
  // Recorded so that DialogAlive notices when the choice window is replaced under the same modal.
  choiceSerial_ = choice != nullptr ? choice->GetSerial() : 0;
  if (choice != nullptr) {
    choice->SetState(request.size);
    popup_ = choice->FindInState(request.size);
  }
  if (popup_ == nullptr) {
    RE50::LogWrite(TString::Format("Popups: the popup dialog has no window %s in its popup-choice state window",
                                   request.size.CStr()));
    return false;
  }
  // Alpha goes to 0 before layout, so the window is not seen at full opacity before its fade-in.
  SetAlpha(0.0f);
  state_ = kFadingIn;
  LayOutButtons(request);
  // With popupAlign 0 and a 400×200 window, the position is (400 - 200, 300 - 100) = (200, 200).
  popup_->SetPosition(Place(request.popupAlign, kPopupAlignLeft, kPopupAlignRight, kScreenWidth, popup_->GetWidth()),
                      Place(request.popupAlign, kPopupAlignTop, kPopupAlignBottom, kScreenHeight,
                            popup_->GetHeight()));
  LayOutBody(request);
  PlaceArrow(request);
  showing_ = true;
  return true;
}

void TPopupManager::LayOutButtons(const TPopupRequest& request) {
  TWindow* wrapper = popup_->FindChild("buttonwrapper");
  if (wrapper == nullptr) {
    return;
  }
  // For example, with next and prev set and no cancel there are 3 slots, and a 300-wide wrapper
  // gives a pitch of 100.
  const int32_t slots = 1 + (request.prev.NotEmpty() ? 1 : 0) + (request.next.NotEmpty() ? 1 : 0) +
                        (request.cancel ? 1 : 0);
  const int32_t wrapperWidth = wrapper->GetWidth();
  buttonTop_ = 10;
  buttonPitch_ = wrapperWidth / slots;
  const bool shown[kButtonCount] = {true, request.cancel || request.next.NotEmpty(), request.prev.NotEmpty()};
  TString labels[kButtonCount];
  if (request.label1.NotEmpty()) {
    labels[0] = Label(request.label1);
  } else {
    // The default first label follows the chain: "nextbutton" mid-chain, "donebutton" at a chain's
    // end reached by prev, and "ok" otherwise.
    labels[0] = Label(request.next.NotEmpty() ? "nextbutton" : request.prev.NotEmpty() ? "donebutton" : "ok");
  }
  labels[1] = request.label2.NotEmpty() ? Label(request.label2) : Label(request.cancel ? "cancel" : "donebutton");
  labels[2] = request.label3.NotEmpty() ? Label(request.label3) : Label("backbutton");
  // Esc answers as the second button does (cancel, or done after a chain
  // of tips), else as the only one: it always closes the popup.
  const int32_t escapeButton = shown[1] ? 1 : 0;
  int32_t slot = 0;
  for (int32_t i = 0; i < kButtonCount; ++i) {
    const TString name = TString::Format("button-%d", i + 1);
    auto* button = RE50::WindowCast<RE50::TButton>(wrapper->FindChild(name));
    if (button == nullptr) {
      // A shown button missing from the wrapper still takes its slot, so the others keep their
      // places.
      if (shown[i]) ++slot;
      continue;
    }
    if (i == escapeButton) {
      button->AddFlags(RE50::kCancelButton);
    } else {
      button->ClearFlags(RE50::kCancelButton);
    }
    button->SetEnabled(shown[i]);
    button->SetVisible(shown[i]);
    if (!shown[i]) {
      continue;
    }
    // Slots fill from the right, with slot s centred at width - pitch/2 - pitch*s. With a width of
    // 300, a pitch of 100 and a 60-wide button, slots 0, 1 and 2 start at x = 220, 120 and 20.
    button->SetPosition(wrapperWidth - buttonPitch_ / 2 - buttonPitch_ * slot - button->GetWidth() / 2, buttonTop_);
    button->SetLabel(labels[i]);
    ++slot;
  }
}

void TPopupManager::LayOutBody(const TPopupRequest& request) {
  // The area starts as the wrapper's rect; a body window then replaces its origin but keeps the
  // wrapper's size.
  int32_t areaX = 0, areaY = 0, areaW = 0, areaH = 0;
  if (TWindow* wrapper = popup_->FindChild("popupwrapper")) {
    areaW = wrapper->GetWidth();
    areaH = wrapper->GetHeight();
    areaX = wrapper->GetRect().left;
    areaY = wrapper->GetRect().top;
  }
  TWindow* bodyWindow = popup_->FindChild("popupbody");
  auto* body = RE50::WindowCast<RE50::TText>(bodyWindow);
  if (body != nullptr) {
    body->SetText(Label(request.msg));
    areaX = body->GetRect().left;
    areaY = body->GetRect().top;
  }
  if (auto* title = RE50::WindowCast<RE50::TText>(popup_->FindChild("popuptitle"))) {
    title->SetText(Label(request.title));
  }
  TAnimSprite* picture = CastToAnimSprite(popup_->FindChild("popupimage"));
  if (picture == nullptr) {
    // Without a picture window the body keeps its script position and size, and its rich text is
    // not resized.
    return;
  }
  TWindow* frame = picture->GetParent();
  const int32_t frameW = frame != nullptr ? frame->GetWidth() : 0;
  const int32_t frameH = frame != nullptr ? frame->GetHeight() : 0;
  int32_t titleGap = 0;
  if (request.title.NotEmpty()) {
    areaH -= kTitleHeight;
    areaY += kTitleHeight;
    titleGap = kTitleHeight;
  }
  if (request.image.IsEmpty()) {
    picture->SetShown(false);
  } else {
    picture->SetShown(true);
    const TString key = picture->GetDefaultAnimation();
    // The image and anim are registered under the sprite's default key and set at once, before the
    // size is read below.
    picture->AddAnimation(key, request.image, request.anim, 0, 0, TString(), TString());
    picture->QueueAnimation(key);
    picture->SetAnimation(request.image, request.anim);
    const int32_t imageW = picture->GetWidth();
    const int32_t imageH = picture->GetHeight();
    const int32_t border = request.imageborder;
    int32_t centreX = frameW / 2;
    if ((request.imageAlign & kPopupAlignLeft) != 0) {
      // Left: the picture takes the left edge, so the body starts after it and loses its width.
      centreX = imageW / 2;
      areaX += imageW;
      areaW -= imageW;
    } else if ((request.imageAlign & kPopupAlignRight) != 0) {
      centreX = frameW - imageW / 2;
      areaW -= imageW;
    }
    int32_t centreY = frameH / 2 + titleGap;
    if ((request.imageAlign & kPopupAlignTop) != 0) {
      // Top: the picture sits under the title with a border above and below. With no title, a
      // border of 5 and a picture 100 high, the centre is at 55, the body starts at 110 and loses
      // 110 of its height.
      centreY = titleGap + border + imageH / 2;
      areaY = centreY + imageH / 2 + border;
      areaH -= imageH + 2 * border;
    } else if ((request.imageAlign & kPopupAlignBottom) != 0) {
      // Bottom: the picture sits on the frame's lower edge, and only the body's height shrinks;
      // the border is not used.
      centreY = frameH - imageH / 2;
      areaH -= imageH;
    }
    picture->CentreOn(centreX, centreY);
  }
  if (bodyWindow != nullptr) {
    // Saved before moving, so that EndFront can put the body back for the next request.
    bodyHome_ = bodyWindow->GetRect();
    bodyWindow->SetPosition(areaX, areaY);
    bodyWindow->SetSize(areaW, areaH);
  }
  if (body != nullptr) {
    if (RE50::TRichText* rich = body->GetRichText()) {
      // Only the low four flag bits are replaced by the alignment; the other flags are kept.
      rich->SetFlags((rich->GetFlags() & ~0xf) | RichTextAlign(request.textAlign));
      rich->SetSize(areaW - kBodyMargin, areaH);
    }
  }
}

void TPopupManager::PlaceArrow(const TPopupRequest& request) {
  TAnimSprite* arrow = CastToAnimSprite(dialog_->FindChild("arrow"));
  if (arrow == nullptr) {
    return;
  }
  static constexpr const char* kArrowAnimations[] = {"DoAnimLeft", "DoAnimRight", "DoAnimUp", "DoAnimDown"};
  if (request.arrow >= kPopupArrowLeft && request.arrow <= kPopupArrowDown) {
    // The table is indexed by arrow - 1, in the order left, right, up, down.
    const TString name = kArrowAnimations[request.arrow - 1];
    arrow->SetDefaultAnimation(name, true);
    arrow->SetShown(true);
    // Shown at once, so that its middle can stand at the given point.
    if (const TAnimEntry* entry = arrow->FindAnimation(name)) {
      arrow->SetAnimation(entry->texture, entry->animation);
    }
    // Called after the animation is set, so that its middle stands at (arrowx, arrowy).
    arrow->CentreOn(request.arrowx, request.arrowy);
  } else {
    arrow->SetShown(false);
  }
}

void TPopupManager::SetAlpha(float alpha) {
  if (popup_ == nullptr) {
    return;
  }
  // The popup window itself takes the alpha when it is an image; the fader then walks its
  // children.
  if (auto* image = RE50::WindowCast<RE50::TImage>(popup_)) {
    image->SetAlpha(alpha);
  }
  TWindowFader fader(alpha);
  popup_->Walk(fader);
}

// --- the end of a popup ---

void TPopupManager::FinishPopup() {
  EndFront(true);
}

void TPopupManager::EndFront(bool followChain) {
  if (!showing_) {
    return;
  }
  // The popup window serves one request after another: its body goes back
  // where the script put it, or a body moved aside for one picture would
  // move again for the next and run out of the panel.
  if (popup_ != nullptr && DialogAlive() && bodyHome_.Width() > 0) {
    if (TWindow* body = popup_->FindChild("popupbody")) {
      body->SetPosition(bodyHome_.left, bodyHome_.top);
      body->SetSize(bodyHome_.Width(), bodyHome_.Height());
    }
  }
  bodyHome_ = RE50::TRect();
  popup_ = nullptr;
  if (!queue_.empty()) {
    const TPopupRequest front = queue_.front();
    queue_.pop_front();
    // A result is written only when the chain is followed and a button from 1 to 3 was pressed;
    // otherwise the slot keeps its last value.
    if (followChain && front.result && pressedButton_ >= 1 && pressedButton_ <= kButtonCount) {
      *front.result = kPopupQueued + 1 + pressedButton_;
    }
    if (followChain) {
      // Next follows any close except button 2 or 3, and prev follows button 3. Both are queued
      // urgent, and with popup_ already cleared they go to the very front.
      if (front.next.NotEmpty() && pressedButton_ != 2 && pressedButton_ != 3) {
        QueueDefinition(front.next, true);
      }
      if (front.prev.NotEmpty() && pressedButton_ == 3) {
        QueueDefinition(front.prev, true);
      }
    }
  }
  // The modal stays up across a run of queued popups and is popped only once the queue is empty.
  if (queue_.empty()) {
    if (dialogOpen_ && DialogAlive()) {
      if (RE50::TWindowManager* manager = RE50::TWindowManager::Instance()) {
        manager->DoPopModal(dialog_->GetIdString());
      }
    }
    dialogOpen_ = false;
    dialog_ = nullptr;
  }
  state_ = kIdle;
  showing_ = false;
  pressedButton_ = 0;
  // The gap of kFadeMs that Update keeps before the next popup opens is measured from here.
  lastClose_ = lastUpdate_;
}

void TPopupManager::PlaySound(const char* id) const {
  if (TSoundTable* sounds = GetSoundTable()) {
    sounds->PlaySound(id);
  }
}

TPopupManager* GetPopupManager() {
  return gPopupManager;
}

void DestroyPopupManager() {
  delete gPopupManager;
  // Once cleared, Load can build a new manager.
  gPopupManager = nullptr;
}
