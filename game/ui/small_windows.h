#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "core/base/engine_string.h"
#include "core/ui/image_widget.h"
#include "core/ui/window.h"

// Small windows the game's screen tables build with.

// Shows another window of its modal window (named by "activate", with the
// text "text" when that is a text window) while the mouse is over it.
class TRolloverWindow : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TRolloverWindow, TWindow)
  ~TRolloverWindow() override;
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  bool OnMouseMove(const RE50::TPoint& point) override;
  bool OnMouseLeave() override;

  bool IsHovering() const { return hovering; }

 private:
  void ShowTarget(bool show);
  void StopHovering();

  RE50::TString activate;
  RE50::TString text;
  bool hovering = false;
};

// Shows exactly one of its children, the one named by the state.
class TStateWindow : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TStateWindow, TWindow)
  void PostChildrenInit(const RE50::TWindowStyle& style) override;

  // Children of another name are hidden and disabled; the matching child
  // becomes the current one (an unknown name keeps the previous one).
  void SetState(const RE50::TString& newState);
  RE50::TString GetState() const { return state; }
  // The window of the name in the current state child, that child itself
  // included; null without a current child.
  RE50::TWindow* FindInState(const RE50::TString& windowName);
  RE50::TWindow* GetCurrent() const { return current; }
  // Forgets its pointers to a child taken out.
  void RemoveChild(RE50::TWindow* child) override;

 private:
  RE50::TString state;
  RE50::TString defaultState;
  RE50::TWindow* current = nullptr;
};

// The rule of windows shown only while their screen is the top modal
// window: parts hide when another modal window covers the screen and come
// back when it is on top again.
class TOnTopRule {
 public:
  // Whether the parts' visibility has to change now, and to what.
  bool Changes(const RE50::TWindow& window, bool& showNow);

 private:
  bool onTop = true;
};

// A dimming layer of two images ("shade1", "shade2").
class TShade : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TShade, TWindow)
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  void Draw() override;
  bool OnMessage(RE50::TMessage* message) override;
  bool HandlesKeys() override { return true; }
  bool OnKeyDown(int32_t, int32_t) override { return false; }
  // Forgets its pointers to a child taken out.
  void RemoveChild(RE50::TWindow* child) override;

 private:
  TOnTopRule rule;
  RE50::TImage* shade1 = nullptr;
  RE50::TImage* shade2 = nullptr;
};

// An image shown only while its screen is on top.
class TPopBitmap : public RE50::TImage {
 public:
  RE50_WINDOW_CLASS(TPopBitmap, TImage)
  TPopBitmap() : TImage(true) {}
  bool OnAttached() override;
  void Init(const RE50::TWindowStyle& style) override;
  void Draw() override;
  bool OnTaskAnimate() override;
  bool OnMessage(RE50::TMessage* message) override;
  bool HandlesKeys() override { return true; }
  bool OnKeyDown(int32_t, int32_t) override { return false; }

 private:
  void ApplyRule();
  TOnTopRule rule;
};

// Keeps the children added with AddChildSorted in the order of their keys:
// larger keys draw above smaller ones, and of equal keys the later one.
class TSortWindow : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TSortWindow, TWindow)
  bool OnMessage(RE50::TMessage* message) override;
  bool HandlesKeys() override { return true; }
  bool OnKeyDown(int32_t, int32_t) override { return false; }

  void AddChildSorted(RE50::TWindow* window, int32_t key);
  // Takes every entry whose window has the window's name out of the
  // children and the entries. The caller owns (and destroys) the window it
  // passed; the other windows taken out are queued for destruction.
  void RemoveChildNamed(RE50::TWindow* window);
  const std::vector<std::pair<RE50::TWindow*, int32_t>>& Entries() const { return entries; }
  // Forgets its pointers to a child taken out.
  void RemoveChild(RE50::TWindow* child) override;

 private:
  std::vector<std::pair<RE50::TWindow*, int32_t>> entries;
};
