/*
 * Runs test code in a forked child that reports over a pipe: the child writes one byte when ready,
 * the parent blocks reading it, then RunChildAndKill kills the child with SIGKILL and reaps it, so
 * the child never returns into the test runner.
 */
#include "tests/support/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace RE50 {

void SignalAndAwaitKill(int signalFd) {
  (void)!write(signalFd, "k", 1);
  for (;;) pause();
}

pid_t ForkAndAwaitByte(const std::function<void(int signalFd)>& body, char& byte, bool& answered) {
  answered = false;
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (child == 0) {
    close(fds[0]);
    body(fds[1]);
    // Parks the child after the body so only the parent's kill ends it.
    for (;;) pause();
  }
  // The parent drops its write end so the read sees end of file if the child dies first.
  close(fds[1]);
  answered = read(fds[0], &byte, 1) == 1;
  close(fds[0]);
  return child;
}

void RunChildAndKill(const std::function<void(int signalFd)>& body) {
  char byte = 0;
  bool answered = false;
  const pid_t child = ForkAndAwaitByte(body, byte, answered);
  ASSERT_GE(child, 0);
  ASSERT_TRUE(answered) << "the child died before its signal";
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

}  // namespace RE50
