#pragma once
#include <functional>

namespace RE50 {

// Runs the body in a forked child, waits until the body writes a byte to
// the descriptor it is given, then kills the child with SIGKILL and reaps
// it. The child never returns into the test runner. Uses GoogleTest's
// assertions, so call it from a test body.
void RunChildAndKill(const std::function<void(int signalFd)>& body);

}  // namespace RE50
