// The depth clears a target keeps until its depth planes are made.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/gfx/gfx_device.h"

namespace RE50 {
namespace {

// kLeft and kRight split kWhole at x 32 without overlapping, and kMiddle straddles that split,
// covering half of each, so the cases can tell a clear that hides another from one that only
// overlaps it.
const TRect kWhole(0, 0, 64, 64);
const TRect kLeft(0, 0, 32, 64);
const TRect kRight(32, 0, 64, 64);
const TRect kMiddle(16, 0, 48, 64);

// Each case adds its clears in order and expects exactly the kept list, in that order; a far-plane
// clear is dropped when there is nothing nearer under it, because freshly made planes already hold
// that depth.
TEST(PendingDepthClears, KeepWhatTheFarPlaneTheyStartAtDoesNotGive) {
  struct TAdd {
    TRect area;
    float depth;
  };
  struct TCase {
    const char* name;
    std::vector<TAdd> adds;
    std::vector<TAdd> kept;
  } const cases[] = {
      {"the far plane over nothing: what new planes hold already", {{kWhole, 1.0f}}, {}},
      {"a nearer depth", {{kLeft, 0.25f}}, {{kLeft, 0.25f}}},
      {"a clear hides the ones inside it", {{kLeft, 0.25f}, {kWhole, 0.5f}}, {{kWhole, 0.5f}}},
      {"the far plane over all of them leaves nothing", {{kLeft, 0.25f}, {kWhole, 1.0f}}, {}},
      {"the far plane beside a nearer clear is not kept", {{kLeft, 0.25f}, {kRight, 1.0f}}, {{kLeft, 0.25f}}},
      {"the far plane over part of one is kept after it",
       {{kLeft, 0.25f}, {kMiddle, 1.0f}},
       {{kLeft, 0.25f}, {kMiddle, 1.0f}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPendingDepthClears pending;
    for (const TAdd& add : c.adds) {
      EXPECT_TRUE(pending.Add(add.area, add.depth));
    }
    ASSERT_EQ(pending.Clears().size(), c.kept.size());
    for (size_t i = 0; i < c.kept.size(); ++i) {
      EXPECT_EQ(pending.Clears()[i].area, c.kept[i].area);
      EXPECT_EQ(pending.Clears()[i].depth, c.kept[i].depth);
    }
  }
}

TEST(PendingDepthClears, PastTheirRoomTheyAskForThePlanes) {
  TPendingDepthClears pending;
  // One-pixel-wide clears side by side, so none hides another and each takes a slot.
  for (int32_t i = 0; i < static_cast<int32_t>(TPendingDepthClears::kMax); ++i) {
    EXPECT_TRUE(pending.Add(TRect(i, 0, i + 1, 1), 0.5f)) << i;
  }
  // A clear that fits nowhere is refused with false and leaves the list unchanged; that false is
  // the caller's signal to make the planes now.
  EXPECT_FALSE(pending.Add(TRect(40, 0, 41, 1), 0.5f));
  EXPECT_EQ(pending.Clears().size(), TPendingDepthClears::kMax);
  // This clear covers all kMax kept ones, so it replaces them rather than needing a new slot.
  EXPECT_TRUE(pending.Add(TRect(0, 0, 64, 1), 0.5f)) << "one hiding them all has room";
  EXPECT_EQ(pending.Clears().size(), 1u);
}

}  // namespace
}  // namespace RE50
