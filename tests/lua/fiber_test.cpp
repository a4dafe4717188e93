#include "platform/host/fiber/fiber.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RE50 {
namespace {

struct TTrace {
  std::vector<std::string> steps;
  TFiber* self = nullptr;
};

void ThreeSteps(void* arg) noexcept {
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

void InnerBody(void* arg) noexcept {
  auto* n = static_cast<TNested*>(arg);
  n->steps.push_back(TFiber::Current() == n->inner.get() ? "inner runs" : "inner lost");
  n->outer->SwitchIn();  // the outer fiber is active: must be refused
  n->inner->SwitchOut();
  n->steps.push_back("inner ends");
}

void OuterBody(void* arg) noexcept {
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

void Recurse(int depth, volatile char* sink) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth > 0) Recurse(depth - 1, frame);
  sink[0] = frame[0];
}

void DeepBody(void* arg) noexcept {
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

void ParkForever(void* arg) noexcept {
  auto* self = *static_cast<TFiber**>(arg);
  volatile char onStack[256] = {1};  // abandoned when the parked fiber is freed
  self->SwitchOut();
  (void)onStack[0];
  ADD_FAILURE() << "a destroyed fiber ran again";
}

TEST(FiberTest, DestroyingAParkedFiberRunsNothingOnIt) {
  for (int i = 0; i < 64; ++i) {  // reuse of freed stacks must stay clean
    TFiber* raw = nullptr;
    auto fiber = TFiber::Create(0, ParkForever, &raw);
    raw = fiber.get();
    fiber->SwitchIn();
    EXPECT_FALSE(fiber->IsFinished());
    fiber.reset();
  }
}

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
