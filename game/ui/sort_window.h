#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "core/ui/window.h"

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
