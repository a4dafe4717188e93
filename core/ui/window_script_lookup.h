#pragma once
#include <vector>

#include "core/base/engine_string.h"

namespace RE50 {

class TWindow;

// How the window script's Lua functions find windows by name.
// The first window of the name in the top modal window's tree, or null.
TWindow* FindUnderTopModal(const TString& name);
// The search repeated on the top modal window, its parent and so on to the
// root: the first hit of each level, top first.
std::vector<TWindow*> FindUpModalChain(const TString& name);

}  // namespace RE50
