/*
 * Runs the plan screen between levels: it rebuilds the blueprint buttons from the current plan's
 * parts, keeps the top bar and cost popup up to date, and answers the purchase, level-start and
 * execution messages. A purchase goes from PurchaseItemAction ("part-purchase") through OnMessage
 * to ConfirmPurchase. That call either writes the answer into the shared purchaseState itself or
 * queues a popup that writes it. OnTaskAnimate reads the answer on a later 16 ms tick and calls
 * PurchasePart, which spends the components, starts the minions' build and posts "refresh-art" to
 * the screen. On each tick, RefreshPlatformArt shows the bought parts' art and keeps the part
 * being built hidden until kBuildShowMs has passed.
 */
#include "game/plans/plan_meta_menu.h"

#include "core/engine/engine.h"
#include "core/lua/window_style.h"
#include "core/log/log.h"
#include "core/render/texture.h"
#include "core/tasks/task.h"
#include "core/ui/image.h"
#include "core/ui/modal_window.h"
#include "core/ui/string_table.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/audio/music_table.h"
#include "game/audio/sound_table.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/hud/top_bar.h"
#include "game/movie/movie_player.h"
#include "game/popup/popup_manager.h"
#include "game/session/game_session.h"
#include "game/session/play_mode.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/game_message.h"
#include "game/ui/sort_window.h"
#include "game/ui/state_window.h"

using namespace RE50;

// Static, so progress through the hidden key sequence is shared by every instance and survives a
// rebuilt screen until ResetKeyProgress or a wrong key clears it.
int32_t TPlanMetaMenu::keyProgress = 0;

namespace {

// The user game states the execution moves on.
constexpr int32_t kStateComicsSeen = 2;
// ExecutePlan moves the session from kStateComicsSeen to this state only once every plan is
// complete; any other state is left as it is.
constexpr int32_t kStateAllPlansComplete = 3;

// The part button's layers: normal, pressed, roll-over.
constexpr int32_t kLayerNormal = 0;
constexpr int32_t kLayerPressed = 1;
constexpr int32_t kLayerRollOver = 2;

// With no sound table the sound is skipped silently.
void PlaySound(const TString& id) {
  if (TSoundTable* sounds = GetSoundTable()) {
    sounds->PlaySound(id);
  }
}

// Returns an empty string when there is no sound table, and the button is given that as its sound
// file.
TString PickSoundFile(const char* id) {
  TSoundTable* sounds = GetSoundTable();
  return sounds != nullptr ? sounds->PickFile(id) : TString();
}

// No player data means nothing is saved.
void SavePlayer() {
  if (const TPlayerData* player = GetPlayerData()) {
    player->Save();
  }
}

// RefreshBlueprint sizes each part button from the normal image this returns, so the button
// matches the texture.
TImage* MakeImage(const TString& texture) {
  auto* image = new TImage();
  image->SetTexture(TTexture::Get(texture), 1.0f);
  return image;
}

}  // namespace

TPlanMetaMenu::TPlanMetaMenu() {
  if (TMusicTable* music = GetMusicTable()) {
    music->Play("PLANMETAMENU", true);
  }
}

TPlanMetaMenu::~TPlanMetaMenu() = default;

// Registers the screen with the script's state so the script's SendModalMessage calls reach
// OnMessage; without a script the state passed is null.
void TPlanMetaMenu::Init(const TWindowStyle& style) {
  TWindowManager* manager = TWindowManager::Instance();
  TWindowScript* script = manager != nullptr ? manager->GetScript() : nullptr;
  RegisterSendModalMessage(script != nullptr ? script->GetState() : nullptr, this);
  if (TPlanDefinition* plan = CurrentPlan(); plan != nullptr && plan->HasExecuted()) {
    // A plan replayed after its execution starts from a fresh progress and
    // stays complete.
    plan->ResetProgress();
    plan->SetHasExecuted(false);
    plan->SetState(TPlanProgress::kComplete);
  }
  // Both tip flags are cleared so the blueprint tips can show once more on this visit.
  tipPending = false;
  tipShown = false;
  TWindow::Init(style);
}

// firstTick is set before the first refresh, so the RefreshBlueprint call below leaves the plan
// button "off" until the first tick has shown its tip.
void TPlanMetaMenu::PostChildrenInit(const TWindowStyle& style) {
  firstTick = true;
  StartAnimation(kTickPeriodMs, TAnimTask::kPeriodRestart);
  if (TWindowManager* manager = TWindowManager::Instance()) {
    manager->SetFocus(this);
  }
  if (TModalWindow* modal = GetModalParent()) {
    modal->SetFocusChild(this);
  }
  // A colour missing from the style stays opaque black; colorGo marks costs the plan can cover,
  // and colorStop marks the rest.
  colorStop = style.GetColor("PlanColorStop", TColor(0, 0, 0, 1));
  colorGo = style.GetColor("PlanColorGo", TColor(0, 0, 0, 1));
  TWindow::PostChildrenInit(style);
  // The level is cleared so that none is set until "startlevel" picks one.
  if (TGameSession* session = GetGameSession()) {
    session->SetCurrentLevel("");
  }
  // The shared widgets are looked up under the parent, or under the screen itself when it has no
  // parent.
  TWindow* parent = GetParent() != nullptr ? GetParent() : this;
  topBar = WindowCast<TWidgetTopBar>(parent->FindChild("TOPBARWIDGET"));
  const TPlanDefinition* plan = CurrentPlan();
  SendToTopBar("set-score", plan != nullptr ? plan->GetScore() : 0, 0);
  planWindow = parent->FindChild("planwindow");
  platformWindow = WindowCast<TSortWindow>(parent->FindChild("platformwindow"));
  costPopup = parent->FindChild("costpopup");
  // A lookup that yields the screen itself is treated as not found.
  for (TWindow** found : {&planWindow, &costPopup}) {
    if (*found == this) {
      *found = nullptr;
    }
  }
  // hoverPart is still -1 here, so RefreshPartIcons hides the cost popup after the blueprint is
  // built.
  RefreshBlueprint();
  RefreshHud();
  SavePlayer();
  RefreshPartIcons();
  if (costPopup != nullptr) {
    costPopup->SetVisible(false);
    costPopup->SetEnabled(false);
  }
  // Unlike the other parts, the minions are found under the screen, not its parent.
  minions = CastToAnimSprite(FindChild("minions"));
}

// Clearing the pointer keeps OnTaskAnimate and PurchasePart from touching a sprite that has been
// removed.
void TPlanMetaMenu::RemoveChild(TWindow* child) {
  if (child == minions) minions = nullptr;
  TWindow::RemoveChild(child);
}

// Without a top bar, the message is dropped.
void TPlanMetaMenu::SendToTopBar(const char* text, int32_t value, int32_t value2) {
  if (topBar != nullptr) {
    SendGeneralMsg(topBar, text, value, value2);
  }
}

// Deletes every blueprint button and builds one per part, named by its index so RefreshPartIcons
// can find it again. A bought part shows its complete art on all layers and has no action; an
// affordable part gets hover and click art, sounds and a purchase action; any other part gets
// disabled art and only a hover sound.
void TPlanMetaMenu::RefreshBlueprint() {
  TPlanDefinition* plan = CurrentPlan();
  if (plan == nullptr || planWindow == nullptr) {
    return;
  }
  const TPlayerData* player = GetPlayerData();
  // With no player data both flags are false, so no first-purchase tip can show.
  const bool neverBought = player != nullptr && player->GetPartsPurchased() == 0;
  const bool playedLevel = player != nullptr && player->GetLevelsPlayed() > 0;
  TPopupManager* popups = GetPopupManager();
  planWindow->DeleteChildren();
  bool anyBought = false;
  bool anyAffordable = false;
  bool allBought = true;
  for (int32_t i = 0; i < static_cast<int32_t>(plan->parts.size()); ++i) {
    const TPlanPart& part = plan->parts[static_cast<size_t>(i)];
    auto* button = new TPlanButton();
    button->SetType(TButton::kPush);
    button->SetName(PlanWindowButtonName(i));
    button->SetPart(plan->name, i);
    const TString* art = part.art;
    // Art indices as TPlanPart::kArtNames lists them.
    enum { kDisabled, kDisabledHover, kEnabled, kEnabledHover, kEnabledClick, kComplete };
    TString normal, pressed, rollOver;
    if (plan->HasPart(part.id)) {
      anyBought = true;
      normal = pressed = rollOver = art[kComplete];
    } else if (plan->CanAffordPart(&part)) {
      allBought = false;
      anyAffordable = true;
      normal = art[kEnabled];
      rollOver = art[kEnabledHover];
      pressed = art[kEnabledClick];
      button->SetSound(TButton::kRollOver, PickSoundFile("BLUEPRINT-ENABLED-HOVER"));
      button->SetSound(TButton::kPressed, PickSoundFile("BLUEPRINT-ENABLED-CLICK"));
      button->SetAction(new PurchaseItemAction(plan->name, i));
      // The first affordable part seen on this visit shows the "leveldone-part" tip once; mustBuy
      // keeps the plan button "off" until a purchase succeeds.
      if (neverBought && playedLevel && !tipShown) {
        tipShown = true;
        tipPending = true;
        mustBuy = true;
        if (popups != nullptr) {
          popups->ShowTip("leveldone-part", false);
        }
      }
    } else {
      allBought = false;
      normal = art[kDisabled];
      rollOver = pressed = art[kDisabledHover];
      button->SetSound(TButton::kRollOver, PickSoundFile("BLUEPRINT-DISABLED"));
    }
    // All three images are made even when they share a texture; the button's size comes from the
    // normal one.
    TImage* normalImage = MakeImage(normal);
    TImage* rollOverImage = MakeImage(rollOver);
    TImage* pressedImage = MakeImage(pressed);
    button->SetPosition(part.artX, part.artY);
    button->SetSize(normalImage->GetWidth(), normalImage->GetHeight());
    // Each image goes into the layer selected just before it, and the normal layer is selected
    // last so the button starts out normal.
    button->SelectLayer(kLayerPressed);
    button->AddChild(pressedImage);
    button->SelectLayer(kLayerRollOver);
    button->AddChild(rollOverImage);
    button->SelectLayer(kLayerNormal);
    button->AddChild(normalImage);
    button->SelectLayer(kLayerNormal);
    planWindow->AddChild(button);
  }
  // When after a played level nothing is bought or affordable, "leveldone-nopart" shows instead,
  // still only once per visit.
  if (!anyBought && !anyAffordable && playedLevel && neverBought && !tipShown) {
    tipPending = true;
    tipShown = true;
    if (popups != nullptr) {
      popups->ShowTip("leveldone-nopart", false);
    }
  }
  auto* planButton = WindowCast<TStateWindow>(FindChild("planbutton"));
  if (planButton == nullptr) {
    return;
  }
  // Every part bought with no build running gives "execute"; a build, a pending tip, the first
  // tick or an owed purchase gives "off"; otherwise "playlevel". For example, with two of three
  // parts bought and mustBuy set the button is "off"; a plan with no parts leaves allBought true
  // and gets "execute".
  if (allBought && buildPart.IsEmpty()) {
    if (popups != nullptr) {
      popups->ShowTip("firstexecute", false);
    }
    planButton->SetState("execute");
  } else if (buildPart.NotEmpty() || tipPending || firstTick || mustBuy) {
    planButton->SetState("off");
  } else {
    planButton->SetState("playlevel");
  }
}

void TPlanMetaMenu::RefreshHud() {
  const TPlanDefinition* plan = CurrentPlan();
  if (topBar == nullptr || plan == nullptr) {
    return;
  }
  // Sends one message per component kind, with the kind index as value and the plan's count as
  // value2.
  for (int32_t k = 0; k < kComponentCount; ++k) {
    SendToTopBar("set-component", k, plan->GetComponentCount(k));
  }
  const TPlayerData* player = GetPlayerData();
  // Lives are hidden only for a relaxed player; with no player data they are shown.
  SendToTopBar("show-lives", player != nullptr && player->IsRelaxed() ? 0 : 1, 0);
  SendToTopBar("show-time", 0, 0);
  SendToTopBar("set-lives", player != nullptr ? player->GetLives() : 0, 0);
  SendToTopBar("show-tiles", 0, 0);
}

// Hides the popup when no valid part is hovered or the part is already bought; otherwise it
// centres the popup above the part's button. For example, a button at left 100 and 60 wide with an
// 80-wide popup puts the popup at x 90, with its bottom edge on the button's top.
void TPlanMetaMenu::RefreshPartIcons() {
  if (costPopup == nullptr) {
    return;
  }
  const TPlanDefinition* plan = CurrentPlan();
  const TPlanPart* part = plan != nullptr && hoverPart >= 0 && hoverPart < static_cast<int32_t>(plan->parts.size())
                              ? &plan->parts[static_cast<size_t>(hoverPart)]
                              : nullptr;
  if (part == nullptr || plan->HasPart(part->id)) {
    costPopup->SetEnabled(false);
    costPopup->SetVisible(false);
    return;
  }
  costPopup->SetEnabled(true);
  costPopup->SetVisible(true);
  TWindow* buttonWindow = planWindow != nullptr ? planWindow->FindChild(PlanWindowButtonName(hoverPart)) : nullptr;
  if (auto* button = WindowCast<TButton>(buttonWindow)) {
    const TRect rect = button->GetScreenRect();
    costPopup->SetPosition(rect.left + rect.Width() / 2 - costPopup->GetWidth() / 2,
                           rect.top - costPopup->GetHeight());
  }
  if (auto* name = WindowCast<TText>(costPopup->FindChild("itemname"))) {
    // The part's name is a string-table label.
    name->SetText(TText::ResolveLabel(part->name));
  }
  TWindow* icons = costPopup->FindChild("iconwindow");
  if (icons == nullptr) {
    return;
  }
  // Each "count-<name>" text shows "x" and the cost, in colorGo when the plan holds at least that
  // many: a cost of 3 is go with 3 held and stop with 2.
  for (int32_t k = 0; k < kComponentCount; ++k) {
    if (auto* count = WindowCast<TText>(icons->FindChild(TString::Format("count-%s", kComponentNames[static_cast<size_t>(k)])))) {
      count->SetText(TString::Format("x%i", part->cost[k]));
      count->SetColor(part->cost[k] <= plan->GetComponentCount(k) ? colorGo : colorStop);
    }
  }
}

// Only one purchase can wait at a time; the answer arrives through purchaseState and is acted on
// by OnTaskAnimate.
void TPlanMetaMenu::ConfirmPurchase(int32_t partIndex, const TString& planName) {
  if (purchaseWaiting) {
    // A second click before the first one's answer would overwrite the
    // waiting part, and two answers would buy twice.
    LogWrite(TString::Format("Plan screen: part %d of %s asked for while another purchase waits, ignored", partIndex,
                             planName.CStr()));
    return;
  }
  purchaseWaiting = true;
  pendingPart = partIndex;
  pendingPlan = planName;
  const TPlayerData* player = GetPlayerData();
  // Once the player has bought kConfirmedPurchases parts, the answer is set to the first button at
  // once, so the third and later purchases skip the popup and go through on the next tick.
  if (player != nullptr && player->GetPartsPurchased() >= kConfirmedPurchases) {
    *purchaseState = kPopupButton1;
    return;
  }
  *purchaseState = kPopupQueued;
  // With no popup manager the purchase counts as confirmed.
  TPopupManager* popups = GetPopupManager();
  if (popups == nullptr) {
    *purchaseState = kPopupButton1;
    return;
  }
  // The popup writes its answer into the shared state, so the write has a target even if the
  // screen is gone first.
  TPopupRequest request;
  TStringTable* strings = GetStringTable();
  request.msg = strings != nullptr ? strings->Format("purchaseconfirm") : TString("purchaseconfirm");
  request.cancel = true;
  request.shade = true;
  request.result = purchaseState;
  popups->Enqueue(request, true);
}

bool TPlanMetaMenu::OnMessage(TMessage* message) {
  const TGeneralMsg* general = CastToGeneralMsg(message);
  if (general == nullptr) {
    return false;
  }
  const TString& text = general->text;
  // value is the part index and value2 is 1 on entering and 0 on leaving; a leave clears the hover
  // only when it matches the current part, so an old button's leave after a new one's enter keeps
  // the popup up.
  if (text == TString("set-popup")) {
    if (general->value2 != 0 && hoverPart != general->value) {
      hoverPart = general->value;
      RefreshPartIcons();
    } else if (general->value2 == 0 && hoverPart == general->value) {
      hoverPart = -1;
      RefreshPartIcons();
    }
    return false;
  }
  if (text == TString("part-purchase")) {
    ConfirmPurchase(general->value, general->text2);
    return true;
  }
  if (text == TString("refresh-art")) {
    RefreshArt();
    return true;
  }
  // Starts the plan's next level by naming it in the session; the script changes screens.
  if (text == TString("startlevel")) {
    PlaySound("PLANPLAY");
    TPlanDefinition* plan = CurrentPlan();
    if (plan == nullptr) {
      return true;
    }
    const int32_t count = plan->NumLevels();
    if (count == 0) {
      LogWrite(TString::Format("Plan screen: plan %s has no levels to start", plan->name.CStr()));
      return true;
    }
    // A negative next level becomes 0; one at or past the count wraps, so level 5 of a four-level
    // plan starts level 1.
    int32_t index = plan->GetNextLevel();
    if (index < 0) {
      index = 0;
    }
    if (index >= count) {
      // As a won level wraps to the plan's first level again.
      LogWrite(TString::Format("Plan screen: plan %s has no level %d, level %d of its %d starts", plan->name.CStr(),
                               index, index % count, count));
      index %= count;
    }
    if (TGameSession* session = GetGameSession()) {
      session->SetCurrentLevel(plan->LevelNameAt(index));
    }
    // Counting the played level is what later lets the blueprint tips show.
    if (TPlayerData* player = GetPlayerData()) {
      player->AddLevelPlayed();
    }
    return true;
  }
  if (text == TString("executeplan")) {
    PlaySound("PLANEXECUTE");
    ExecutePlan();
    return true;
  }
  return false;
}

// The buttons are rebuilt and start out not hovering, so the hover is reset here; the next pointer
// move sends "set-popup" again.
void TPlanMetaMenu::RefreshArt() {
  RefreshBlueprint();
  RefreshHud();
  hoverPart = -1;
  RefreshPartIcons();
}

// Runs every tick and always reports the tick as handled.
bool TPlanMetaMenu::OnTaskAnimate() {
  // The minions returning to "idle" ends the build: buildPart is cleared and the blueprint
  // refreshed, so the plan button can leave "off".
  if (minions != nullptr && minions->IsShown() && minions->GetCurrentAnimation() == TString("idle")) {
    minions->SetShown(false);
    buildPart = TString();
    SendGeneralMsg(this, "refresh-art");
  }
  TPopupManager* popups = GetPopupManager();
  // A tip counts as done once the popup queue is empty and nothing is showing.
  if (tipPending && (popups == nullptr || (popups->QueueSize() == 0 && !popups->IsShowing()))) {
    tipPending = false;
    SendGeneralMsg(this, "refresh-art");
  }
  // Only on the first tick: players with no levels played get the screen tip, then the art is
  // refreshed.
  if (firstTick) {
    const TPlayerData* player = GetPlayerData();
    if (player == nullptr || player->GetLevelsPlayed() == 0) {
      if (popups != nullptr) {
        popups->ShowTip("planmetascreen", false);
      }
      tipPending = true;
      tipShown = true;
    }
    firstTick = false;
    SendGeneralMsg(this, "refresh-art");
  }
  // The second button is the cancel: the answer is reset and nothing is bought.
  if (purchaseWaiting && *purchaseState == kPopupButton2) {
    *purchaseState = kPopupQueued;
    purchaseWaiting = false;
  } else if (purchaseWaiting && *purchaseState == kPopupButton1) {
    *purchaseState = kPopupQueued;
    purchaseWaiting = false;
    // The player's purchase count and mustBuy change only when PurchasePart really bought the
    // part.
    if (PurchasePart(pendingPart, pendingPlan)) {
      if (TPlayerData* player = GetPlayerData()) {
        player->AddPartPurchased();
      }
      SavePlayer();
      mustBuy = false;
    }
  } else if (purchaseWaiting && *purchaseState == kPopupButton3) {
    // The confirmation has no third button; an answer nobody offered buys
    // nothing.
    *purchaseState = kPopupQueued;
    purchaseWaiting = false;
  } else if (purchaseWaiting && purchaseState.use_count() == 1) {
    // The popup manager has let go of the confirmation without an answer
    // (its dialog went away): without this no later purchase would be
    // taken.
    LogWrite(TString::Format("Plan screen: the confirmation of part %d of %s closed without an answer, nothing bought",
                             pendingPart, pendingPlan.CStr()));
    *purchaseState = kPopupQueued;
    purchaseWaiting = false;
  }
  RefreshPlatformArt();
  return true;
}

// Looks the plan up by the name the button carried rather than using the current plan.
bool TPlanMetaMenu::PurchasePart(int32_t partIndex, const TString& planName) {
  const TPlanTable* plans = GetPlanTable();
  TPlanDefinition* plan = plans != nullptr ? plans->FindPlan(planName) : nullptr;
  const TPlanPart* part = plan != nullptr && partIndex >= 0 && partIndex < static_cast<int32_t>(plan->parts.size())
                              ? &plan->parts[static_cast<size_t>(partIndex)]
                              : nullptr;
  bool bought = false;
  if (part == nullptr) {
    LogWrite(TString::Format("Plan screen: no part %d in plan %s to buy", partIndex, planName.CStr()));
  } else if (plan->HasPart(part->id) || !plan->CanAffordPart(part)) {
    // Spending without the check would drive the counts below zero.
    LogWrite(TString::Format("Plan screen: part %s of %s is %s, nothing bought", part->id.CStr(), planName.CStr(),
                             plan->HasPart(part->id) ? "bought already" : "too dear"));
  } else {
    bought = true;
    const TString alias = TString::Format("PLANPARTPURCHASE-%s", part->id.CStr());
    TSoundTable* sounds = GetSoundTable();
    PlaySound(sounds != nullptr && sounds->HasAlias(alias) ? alias : TString("PLANPARTPURCHASE"));
    // Each component count drops by the part's cost; the affordability check above keeps the
    // counts at zero or more.
    for (int32_t k = 0; k < kComponentCount; ++k) {
      plan->SetComponentCount(k, plan->GetComponentCount(k) - part->cost[k]);
    }
    plan->AddPart(part->id);
    // Without minions no build starts, buildPart stays empty, and RefreshPlatformArt shows the art
    // at once.
    if (minions != nullptr) {
      TAnimTask* task = GetAnimTask();
      buildStart = task != nullptr ? task->GetTime() : 0;
      buildPart = part->id;
      minions->SetShown(true);
      minions->PreloadTextures();
      minions->SetStyleOffset(part->platformX + 70, 190);
      minions->QueueAnimation("minion01");
      PlaySound("HENCHMEN-BUILD-PART");
    }
    SendGeneralMsg(this, "refresh-art");
  }
  // Saves even when nothing was bought.
  SavePlayer();
  return bought;
}

// Runs every tick: adds platform art for each bought part that lacks it and removes the art of
// parts that are not bought.
void TPlanMetaMenu::RefreshPlatformArt() {
  const TPlanDefinition* plan = CurrentPlan();
  if (platformWindow == nullptr || plan == nullptr) {
    return;
  }
  TAnimTask* task = GetAnimTask();
  const uint32_t now = task != nullptr ? task->GetTime() : 0;
  for (const TPlanPart& part : plan->parts) {
    TWindow* art = platformWindow->FindChild(part.id, 1);
    if (art == platformWindow) {
      art = nullptr;
    }
    if (plan->HasPart(part.id)) {
      if (art == nullptr) {
        TImage* image = MakeImage(part.platformArt);
        image->SetPosition(part.platformX, part.platformY);
        image->SetName(part.id);
        platformWindow->AddChildSorted(image, part.platformZ);
        art = image;
        // New art for the part under construction starts hidden, so it does not flash before the
        // build delay.
        if (part.id == buildPart) {
          art->SetEnabled(false);
          art->SetVisible(false);
        }
      }
      if (part.id == buildPart && buildPart.NotEmpty()) {
        // Unsigned difference: with buildStart 10000 the art stays hidden at 12999 and shows from
        // 13000.
        const bool built = now - buildStart >= kBuildShowMs;
        art->SetEnabled(built);
        art->SetVisible(built);
      } else if (!art->IsActive()) {
        art->SetEnabled(true);
        art->SetVisible(true);
      }
    } else if (art != nullptr) {
      // Art of a part no longer owned is taken out and deleted.
      platformWindow->RemoveChildNamed(art);
      delete art;
    }
  }
}

// Marks the plan complete and executed; Init resets the progress on the plan's next visit.
void TPlanMetaMenu::ExecutePlan() {
  TPlanDefinition* plan = CurrentPlan();
  if (plan == nullptr) {
    return;
  }
  plan->SetState(TPlanProgress::kComplete);
  plan->SetHasExecuted(true);
  TPlanTable* plans = GetPlanTable();
  // Only unlocked plans not yet reached become current; the others keep their state.
  for (const TString& name : plan->unlocks) {
    TPlanDefinition* unlocked = plans->FindPlan(name);
    if (unlocked != nullptr && unlocked->GetState() == TPlanProgress::kNotReached) {
      unlocked->SetState(TPlanProgress::kCurrent);
    }
  }
  TGameSession* session = GetGameSession();
  if (plans->AllPlansComplete() && session != nullptr && session->GetUserGameState() == kStateComicsSeen) {
    session->SetUserGameState(kStateAllPlansComplete);
  }
  // Uses the plan's own "SHOWCOMIC-<name>" music when the music table has it, else the general
  // one.
  if (TMoviePlayer* movies = GetMoviePlayer()) {
    const TString named = TString::Format("SHOWCOMIC-%s", plan->name.CStr());
    const TMusicTable* music = GetMusicTable();
    movies->QueueMovie(plan->comicswf, plan->comicpic,
                       music != nullptr && music->HasId(named) ? named : TString("SHOWCOMIC"), true);
  }
  // The script's "back" message leaves the screen.
  if (TWindowManager* manager = TWindowManager::Instance(); manager != nullptr && manager->GetScript() != nullptr) {
    manager->GetScript()->DoLuaString("SendScriptMessage('back');");
  }
}

// The key's low byte, taken as signed, must equal the next entry; any other key resets progress to
// 0 and is not taken, even when it matches the first entry.
bool TPlanMetaMenu::OnKeyDown(int32_t key, int32_t) {
  if (static_cast<int8_t>(key) != kKeySequence[static_cast<size_t>(keyProgress)]) {
    keyProgress = 0;
    return false;
  }
  // The eleventh matching key completes the sequence.
  if (++keyProgress == kKeySequenceLength) {
    CompleteKeySequence();
  }
  return true;
}

// Refills the player's and the plan's lives, clears the plan's progress while keeping its state,
// then refreshes and saves.
void TPlanMetaMenu::CompleteKeySequence() {
  TPlayerData* player = GetPlayerData();
  if (player != nullptr) {
    player->SetLivesFull();
  }
  if (TPlanDefinition* plan = CurrentPlan()) {
    plan->ClearProgressKeepState();
    plan->SetLivesFull();
  }
  RefreshBlueprint();
  RefreshHud();
  SavePlayer();
  PlaySound("BONUSMATCH");
  // Sent again after the refresh so the top bar shows the refilled count.
  SendToTopBar("set-lives", player != nullptr ? player->GetLives() : 0, 0);
  keyProgress = 0;
}

// The first move onto the button opens the cost popup and captures the mouse, so the leave is
// reported.
bool TPlanButton::OnMouseMove(const TPoint& point) {
  if (!hovering) {
    SendGeneralMsg(this, "set-popup", partIndex, 1);
    SetMouseCapture(true);
    hovering = true;
  }
  return TButton::OnMouseMove(point);
}

// Releases the capture and closes this part's popup once per hover.
bool TPlanButton::OnMouseLeave() {
  if (hovering) {
    hovering = false;
    SetMouseCapture(false);
    SendGeneralMsg(this, "set-popup", partIndex, 0);
  }
  return TButton::OnMouseLeave();
}

// Carries the part index and the plan name (as text2) from the button up to the screen's
// OnMessage, which passes both to ConfirmPurchase.
void PurchaseItemAction::Run(TButton* button) {
  TWindow::DeliverMessage(button, CreateGeneralMsg("part-purchase", partIndex, 0, planName));
}
