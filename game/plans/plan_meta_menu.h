#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/ui/button.h"
#include "core/ui/window.h"

class TAnimSprite;
class TPlanDefinition;
class TSortWindow;
class TWidgetTopBar;

// The screen between the levels of a plan: the plan's blueprint with one
// button per part (bought, affordable or too dear), a cost popup over the
// part under the pointer, the platform on which bought parts stand, minions
// who build a part once it is bought, and the plan button ("planbutton", a
// state window under the screen: "playlevel", "execute" or "off"). The
// blueprint "planwindow", the platform "platformwindow" (a sort window), the
// cost popup "costpopup" and the top bar "TOPBARWIDGET" lie under the
// screen's parent; "minions" under the screen. What the plan button does is
// the screen script's: it sends "startlevel" or "executeplan" through
// SendModalMessage and changes screens.
class TPlanMetaMenu : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TPlanMetaMenu, TWindow)

  TPlanMetaMenu();
  ~TPlanMetaMenu() override;
  void Init(const RE50::TWindowStyle& style) override;
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  void Draw() override {}
  void PostDraw() override {}
  bool OnMessage(RE50::TMessage* message) override;
  bool OnTaskAnimate() override;
  bool OnMouseMove(const RE50::TPoint&) override { return true; }
  bool HandlesKeys() override { return true; }
  // The hidden key sequence; a key that does not continue it is not taken.
  bool OnKeyDown(int32_t key, int32_t modifiers) override;
  void RemoveChild(RE50::TWindow* child) override;

  void RefreshBlueprint();
  void RefreshHud();
  // The cost popup over the part under the pointer.
  void RefreshPartIcons();
  void ConfirmPurchase(int32_t partIndex, const RE50::TString& planName);
  // Spends the part's cost and starts its build; false (logged, nothing
  // spent) when the part is unknown, already bought or too dear.
  bool PurchasePart(int32_t partIndex, const RE50::TString& planName);
  void RefreshPlatformArt();
  void ExecutePlan();

  static constexpr int32_t kTickPeriodMs = 16;
  // The bought part's platform art shows this long after the build began.
  static constexpr uint32_t kBuildShowMs = 3000;
  // Purchases confirmed before they are made, per player.
  static constexpr int32_t kConfirmedPurchases = 2;
  static constexpr int32_t kKeySequenceLength = 11;
  // The hidden sequence as the platform's key codes arrive: signed low
  // bytes (Left, Down, Right, Up, ..., "Q", "Z", Enter).
  static constexpr std::array<int8_t, kKeySequenceLength> kKeySequence = {-126, -127, -125, -128, -125, -127,
                                                                          -126, -128, 'Q',  'Z',  13};

  static RE50::TString PlanWindowButtonName(int32_t index) { return RE50::TString::Format("plan_window_button_%02i", index); }

  // --- state, for tests and tools ---
  int32_t HoverPart() const { return hoverPart; }
  int32_t PurchaseState() const { return *purchaseState; }
  bool IsPurchaseWaiting() const { return purchaseWaiting; }
  const RE50::TString& BuildPart() const { return buildPart; }
  bool IsTipPending() const { return tipPending; }
  bool MustBuy() const { return mustBuy; }
  const RE50::TColor& ColorStop() const { return colorStop; }
  const RE50::TColor& ColorGo() const { return colorGo; }
  static int32_t KeyProgress() { return keyProgress; }
  static void ResetKeyProgress() { keyProgress = 0; }

 private:
  void SendToTopBar(const char* text, int32_t value, int32_t value2);
  void RefreshArt();
  void CompleteKeySequence();

  TWindow* planWindow = nullptr;
  TSortWindow* platformWindow = nullptr;
  TWindow* costPopup = nullptr;
  TWidgetTopBar* topBar = nullptr;
  TAnimSprite* minions = nullptr;
  RE50::TColor colorStop{0, 0, 0, 1};
  RE50::TColor colorGo{0, 0, 0, 1};
  int32_t hoverPart = -1;
  bool firstTick = false;
  bool tipShown = false;
  bool mustBuy = false;
  bool tipPending = false;
  // Shared with the confirmation popup, which writes its outcome here even
  // when the screen has gone first.
  std::shared_ptr<int32_t> purchaseState = std::make_shared<int32_t>(0);
  // A purchase waits for its confirmation or its tick.
  bool purchaseWaiting = false;
  int32_t pendingPart = -1;
  RE50::TString pendingPlan;
  uint32_t buildStart = 0;
  RE50::TString buildPart;
  static int32_t keyProgress;
};

// One part's button on the blueprint: the pointer over it shows the part's
// cost popup ("set-popup" travels up to the screen). It answers as a plain
// button.
class TPlanButton : public RE50::TButton {
 public:
  void SetPart(const RE50::TString& plan, int32_t index) {
    planName = plan;
    partIndex = index;
  }
  bool OnMouseMove(const RE50::TPoint& point) override;
  bool OnMouseLeave() override;
  const RE50::TString& GetPlanName() const { return planName; }
  int32_t GetPartIndex() const { return partIndex; }

 private:
  RE50::TString planName;
  int32_t partIndex = 0;
  bool hovering = false;
};

// An affordable part's click: asks the screen to buy the part.
class PurchaseItemAction : public RE50::TButton::Action {
 public:
  PurchaseItemAction(const RE50::TString& plan, int32_t index) : planName(plan), partIndex(index) {}
  void Run(RE50::TButton* button) override;

 private:
  RE50::TString planName;
  int32_t partIndex;
};
