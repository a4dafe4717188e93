#pragma once
#include <functional>

namespace RE50 {

// Runs the body in a forked child, waits until the body writes a byte to
// the descriptor it is given, then kills the child with SIGKILL and reaps
// it. The child never returns into the test runner. Uses GoogleTest's
// assertions, so call it from a test body.
void RunChildAndKill(const std::function<void(int signalFd)>& body);

// For a body whose objects must not be destroyed before the kill (a
// destructor that saves would race the signal): writes the byte and waits
// for the kill where it stands.
[[noreturn]] void SignalAndAwaitKill(int signalFd);

}  // namespace RE50
