/*
 * Drives TFiber through entry callbacks that share a small struct with the test body, passed to
 * Create as a void pointer. Control moves by SwitchIn from the resumer and SwitchOut from inside
 * the fiber, and the recorded step strings prove the order in which the two stacks took turns.
 * Later tests park fibers that hold objects on their stacks and check that destroying or unwinding
 * them runs those destructors. They also check that nested fibers return to their own resumer and
 * that the stack holds deep recursion but dies on overflow.
 */
#include "platform/host/fiber/fiber.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RE50 {
namespace {

// self is set only after Create returns and before the first SwitchIn, because the entry reads it
// to park itself.
struct TTrace {
  std::vector<std::string> steps;
  TFiber* self = nullptr;
};

// Each SwitchOut returns to the resumer's SwitchIn, and returning from the entry finishes the
// fiber, so it takes exactly three SwitchIn calls.
void ThreeSteps(void* arg) {
  auto* trace = static_cast<TTrace*>(arg);
  trace->steps.push_back("fiber 1");
  trace->self->SwitchOut();
  trace->steps.push_back("fiber 2");
  trace->self->SwitchOut();
  trace->steps.push_back("fiber 3");
}

TEST(FiberTest, SwitchesAlternateInOrderUntilTheEntryReturns) {
  TTrace trace;
  auto fiber = TFiber::Create(0, ThreeSteps, &trace);
  ASSERT_NE(fiber, nullptr);
  trace.self = fiber.get();
  EXPECT_EQ(fiber->GetStackBytes(), TFiber::kMinStackBytes);
  // i counts resumptions: three entries into ThreeSteps give i = 1..3, each "main i" pushed before
  // the fiber's step.
  for (int i = 1; !fiber->IsFinished(); ++i) {
    trace.steps.push_back("main " + std::to_string(i));
    fiber->SwitchIn();
    EXPECT_FALSE(fiber->IsActive());
  }
  EXPECT_EQ(trace.steps, (std::vector<std::string>{"main 1", "fiber 1", "main 2", "fiber 2", "main 3", "fiber 3"}));
  fiber->SwitchIn();  // a finished fiber stays finished
  EXPECT_EQ(trace.steps.size(), 6u);
  EXPECT_EQ(TFiber::Current(), nullptr);
}

struct TNested {
  std::unique_ptr<TFiber> outer, inner;
  std::vector<std::string> steps;
};

// Runs first inside OuterBody's SwitchIn, and its SwitchOut goes back to the outer fiber rather
// than to main; it finishes only when OuterBody resumes it a second time.
void InnerBody(void* arg) {
  auto* n = static_cast<TNested*>(arg);
  n->steps.push_back(TFiber::Current() == n->inner.get() ? "inner runs" : "inner lost");
  n->outer->SwitchIn();  // the outer fiber is active: must be refused
  n->inner->SwitchOut();
  n->steps.push_back("inner ends");
}

// Outer's SwitchOut returns to main, so main's second SwitchIn resumes here, and the inner
// SwitchIn after it runs inner to its end before outer ends.
void OuterBody(void* arg) {
  auto* n = static_cast<TNested*>(arg);
  n->inner->SwitchIn();
  n->steps.push_back(TFiber::Current() == n->outer.get() ? "back in outer" : "outer lost");
  n->outer->SwitchOut();
  n->inner->SwitchIn();
  n->steps.push_back("outer ends");
}

TEST(FiberTest, NestedFibersReturnToTheirOwnResumer) {
  TNested n;
  n.outer = TFiber::Create(0, OuterBody, &n);
  n.inner = TFiber::Create(0, InnerBody, &n);
  n.outer->SwitchIn();
  n.steps.push_back("main");
  n.inner->SwitchOut();  // not on the inner fiber: ignored
  n.outer->SwitchIn();
  EXPECT_TRUE(n.outer->IsFinished());
  EXPECT_TRUE(n.inner->IsFinished());
  EXPECT_EQ(n.steps, (std::vector<std::string>{"inner runs", "back in outer", "main", "inner ends", "outer ends"}));
}

// Each level keeps a 1 KiB volatile frame live until its callee returns by writing through the
// caller's frame afterwards.
void Recurse(int depth, volatile char* sink) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth > 0) Recurse(depth - 1, frame);
  sink[0] = frame[0];
}

void DeepBody(void* arg) {
  volatile char sink[1];
  // About 200 KiB of frames: far more than the 50,000 bytes a small C stack
  // would give, as image decoding under a script call needs.
  Recurse(*static_cast<int*>(arg), sink);
}

TEST(FiberTest, StackHoldsDeepCallChains) {
  int depth = 150;
  auto fiber = TFiber::Create(1000, DeepBody, &depth);
  fiber->SwitchIn();
  EXPECT_TRUE(fiber->IsFinished());
}

// Counts its destructions, as the objects a parked engine call owns would.
struct TCounted {
  explicit TCounted(int* count) : count(count) {}
  ~TCounted() { ++*count; }
  int* count;
};

// destroyed counts TCounted destructions, ranOn counts passes past the park, and reparkReturned
// records whether SwitchOut during unwinding came back with IsUnwinding true.
struct TParked {
  TFiber* self = nullptr;
  int destroyed = 0;
  int ranOn = 0;
  bool reparkReturned = false;
};

// Parks with objects on its stack; one of them tries to park again from its
// destructor, which must come straight back.
struct TReparker {
  explicit TReparker(TParked* parked) : parked(parked) {}
  // Runs while the fiber unwinds, so this SwitchOut has to return at once instead of parking
  // again.
  ~TReparker() {
    parked->self->SwitchOut();
    parked->reparkReturned = parked->self->IsUnwinding();
  }
  TParked* parked;
};

// Locals die in reverse order: owned, then reparker, then counted, while the increment after the
// park never runs if the fiber is destroyed there.
void ParkForever(void* arg) {
  auto* parked = static_cast<TParked*>(arg);
  TCounted counted(&parked->destroyed);
  TReparker reparker(parked);
  std::vector<char> owned(4096, 'x');  // freed only if the stack unwinds
  parked->self->SwitchOut();
  ++parked->ranOn;
}

TEST(FiberTest, DestroyingAParkedFiberUnwindsItsStack) {
  for (int i = 0; i < 64; ++i) {  // reuse of freed stacks must stay clean
    TParked parked;
    auto fiber = TFiber::Create(0, ParkForever, &parked);
    parked.self = fiber.get();
    fiber->SwitchIn();
    EXPECT_FALSE(fiber->IsFinished());
    EXPECT_EQ(parked.destroyed, 0);
    // Destroying the parked fiber unwinds its stack on the spot, so destroyed is already 1
    // afterwards.
    fiber.reset();
    EXPECT_EQ(parked.destroyed, 1);
    EXPECT_TRUE(parked.reparkReturned);
    EXPECT_EQ(parked.ranOn, 0);
  }
  EXPECT_EQ(TFiber::Current(), nullptr);
}

TEST(FiberTest, UnwindFinishesAParkedFiberAndLeavesOthersAlone) {
  TParked parked;
  auto fiber = TFiber::Create(0, ParkForever, &parked);
  parked.self = fiber.get();
  fiber->Unwind();  // never started: nothing runs
  EXPECT_TRUE(fiber->IsFinished());
  EXPECT_EQ(parked.destroyed, 0);
  fiber->SwitchIn();
  EXPECT_EQ(parked.destroyed, 0);

  TTrace trace;
  auto finishing = TFiber::Create(0, ThreeSteps, &trace);
  trace.self = finishing.get();
  finishing->SwitchIn();
  // Finishes a fiber parked after "fiber 1"; once Unwind returns, IsUnwinding is false and the
  // later steps never run.
  finishing->Unwind();
  EXPECT_TRUE(finishing->IsFinished());
  EXPECT_FALSE(finishing->IsUnwinding());
  EXPECT_EQ(trace.steps, std::vector<std::string>{"fiber 1"});
}

struct TUnwindFromFiber {
  std::unique_ptr<TFiber> parkedFiber;
  TParked parked;
  std::vector<std::string> steps;
};

// Destroys the parked fiber from inside another fiber; the unwinding must come back here so that
// the push after it still runs.
void DestroyOther(void* arg) {
  auto* u = static_cast<TUnwindFromFiber*>(arg);
  u->parkedFiber.reset();
  u->steps.push_back(u->parked.destroyed == 1 ? "unwound from a fiber" : "not unwound");
}

TEST(FiberTest, AFiberCanUnwindAnotherAndGoesOn) {
  TUnwindFromFiber u;
  u.parkedFiber = TFiber::Create(0, ParkForever, &u.parked);
  u.parked.self = u.parkedFiber.get();
  u.parkedFiber->SwitchIn();
  auto destroyer = TFiber::Create(0, DestroyOther, &u);
  destroyer->SwitchIn();
  EXPECT_TRUE(destroyer->IsFinished());
  EXPECT_EQ(u.steps, std::vector<std::string>{"unwound from a fiber"});
}

// 100000 frames of 1 KiB exceed a stack made with Create(0, ...), so the process is expected to
// die; the empty pattern accepts any message.
TEST(FiberTest, GuardPageStopsAStackOverflow) {
  int depth = 100000;
  EXPECT_DEATH(
      {
        auto fiber = TFiber::Create(0, DeepBody, &depth);
        fiber->SwitchIn();
      },
      "");
}

}  // namespace
}  // namespace RE50
