#pragma once
#include <sys/types.h>

#include <functional>

namespace RE50 {

// Runs the body in a forked child (which pauses for ever if the body
// returns) and waits until the child writes a byte to the descriptor it is
// given, or closes it; answered tells which. The child is left running for
// the caller to reap. -1 when no child could be made.
pid_t ForkAndAwaitByte(const std::function<void(int signalFd)>& body, char& byte, bool& answered);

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
