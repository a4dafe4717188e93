// Value curves stepped by elapsed milliseconds.
#include <gtest/gtest.h>

#include <vector>

#include "game/ui/value_curve.h"

namespace {

struct TCurveCase {
  const char* what;
  float start, end, duration;
  std::vector<std::pair<float, float>> innerKeys;
  uint32_t tick;
  // Values expected after so many ticks (checked in order).
  std::vector<std::pair<int, float>> after;
  int ticksToDone;  // -1: never done while ticking (a curve that does not run is done at once: 0)
};

TEST(ValueCurveTest, CurvesStepAsTheirKeysSay) {
  const std::vector<TCurveCase> cases = {
      {"equal ends do not run", 3, 3, 100, {}, 10, {{0, 3}, {5, 3}}, 0},
      {"plain line", 0, 100, 100, {}, 10, {{1, 10}, {5, 50}, {10, 100}}, 10},
      {"20 s at 10 ms ticks ends on its end", 0, 400, 20000, {}, 10, {{1000, 200}, {2001, 400}}, 2000},
      {"three keys", 0, 0, 100, {{0.5f, 10}}, 10, {{2, 4}, {5, 10}, {8, 4}, {10, 0}}, 10},
      {"a tick past the end stops at the end", -5, 5, 25, {}, 10, {{2, 3}, {3, 5}}, 3},
  };
  for (const TCurveCase& c : cases) {
    SCOPED_TRACE(c.what);
    TValueCurve curve;
    curve.SetStartValue(c.start);
    curve.SetEndValue(c.end);
    for (const auto& [key, value] : c.innerKeys) curve.SetKeyValue(key, value);
    curve.SetDuration(c.duration);
    curve.Reset();
    curve.SetActive(true);
    int ticks = 0;
    int doneAt = curve.IsDone() ? 0 : -1;
    for (const auto& [count, expected] : c.after) {
      while (ticks < count) {
        curve.AdvanceTime(c.tick);
        ++ticks;
        if (doneAt < 0 && curve.IsDone()) {
          doneAt = ticks;
        }
      }
      EXPECT_NEAR(curve.GetValue(), expected, 0.01f) << "after " << count << " ticks";
    }
    // The end is reached to the last bit, not near it.
    if (c.ticksToDone > 0) {
      EXPECT_EQ(curve.GetValue(), c.end);
    }
    EXPECT_LE(std::abs(doneAt - c.ticksToDone), 1) << "done at tick " << doneAt;
  }
}

TEST(ValueCurveTest, StepsTooSmallForThePositionAddUpLater) {
  TValueCurve curve;
  curve.SetStartValue(0);
  curve.SetEndValue(1);
  curve.SetDuration(1.0e9f);  // 10 ms ticks are far below a float step near 1
  curve.Reset();
  curve.Advance(0.75f);
  for (int i = 0; i < 10000; ++i) curve.AdvanceTime(10);
  EXPECT_GT(curve.GetPosition(), 0.75f);
  curve.Advance(1.0f);
  EXPECT_TRUE(curve.IsDone());
  EXPECT_EQ(curve.GetValue(), 1.0f);
}

TEST(ValueCurveTest, NonsenseStepsLeaveTheCurveAlone) {
  TValueCurve curve;
  curve.SetStartValue(2);
  curve.SetEndValue(4);
  curve.SetDuration(0);
  curve.Reset();
  curve.AdvanceTime(0);  // 0 / 0
  curve.Advance(-1.0f);
  EXPECT_EQ(curve.GetValue(), 2.0f);
  curve.AdvanceTime(5);  // anything over a zero duration finishes it
  EXPECT_TRUE(curve.IsDone());
  EXPECT_EQ(curve.GetValue(), 4.0f);
}

}  // namespace
