/*
 * Checks the particle store and the 2D particle renderer. TParticleCollection splits one float
 * buffer into fixed-size records and moves them between a free list and a live list. The renderer
 * turns each live record into a textured, coloured quad. The quad tests call BuildQuad directly.
 * ParticleDrawTest instead runs a whole 2D frame on the recording device and inspects the draws
 * that reached it: their batching, their index ranges and the blend state around a draw.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/particles/particle_collection.h"
#include "core/particles/particle_renderer.h"
#include "core/render/effect.h"
#include "core/settings/settings.h"
#include "tests/render/render_fixture.h"

namespace RE50 {
namespace {

TEST(ParticleCollectionTest, RecordsMoveBetweenTheFreeAndTheLiveList) {
  TParticleCollection collection;
  // Three records of ten floats. The free list runs from the highest address down, so the first
  // take gets the record at offset 20.
  ASSERT_TRUE(collection.SetCapacity(3, 10, nullptr));
  const float* buffer = collection.Buffer();
  ASSERT_EQ(collection.FreeList().Records().size(), 3u);
  EXPECT_EQ(collection.FreeList().Records().front(), buffer + 20);
  EXPECT_EQ(collection.FreeList().Records().back(), buffer);
  EXPECT_EQ(collection.Count(), 0);

  float* first = collection.TakeFree();
  EXPECT_EQ(first, buffer + 20);
  float* second = collection.TakeFree();
  EXPECT_EQ(collection.LiveList().Records().front(), second);  // the newest leads
  EXPECT_EQ(collection.Count(), 2);
  // The live list is [second, first]. Each Remove pushes its record onto the free list's front, so
  // first ends up leading it and is taken next.
  collection.Remove(collection.LiveList().Records().begin());
  collection.Remove(collection.LiveList().Records().begin());
  EXPECT_EQ(collection.Count(), 0);
  EXPECT_EQ(collection.FreeList().Records().front(), first);
  EXPECT_EQ(collection.TakeFree(), first);
  collection.TakeFree();
  collection.TakeFree();
  // All three records are live, so a fourth take gets nullptr.
  EXPECT_EQ(collection.TakeFree(), nullptr);
  EXPECT_EQ(collection.Count(), 3);

  // A caller's buffer is used as it is.
  std::vector<float> own(8);
  ASSERT_TRUE(collection.SetCapacity(2, 4, own.data()));
  EXPECT_EQ(collection.FreeList().Records().front(), own.data() + 4);
  EXPECT_EQ(collection.Count(), 0);

  // A negative count, a count over kMaxParticles and 256 floats per record are each refused. A
  // refusal leaves no capacity and no free records, even after an earlier success.
  for (auto [n, floats] : {std::pair{-1, 10}, std::pair{TParticleCollection::kMaxParticles + 1, 10},
                           std::pair{10, 256}}) {
    EXPECT_FALSE(collection.SetCapacity(n, floats, nullptr));
    EXPECT_EQ(collection.Capacity(), 0);
    EXPECT_TRUE(collection.FreeList().IsEmpty());
  }
}

// The 2D renderer's default record: position (0, 0), up (0, -1), scale 1,
// white, frame 0.
std::vector<float> DefaultRecord(const T2dParticleRenderer& renderer) {
  const float* defaults = renderer.GetDefaults();
  return std::vector<float>(defaults, defaults + renderer.FloatsPerParticle());
}

TEST(ParticleQuadTest, QuadsAreCentredScaledTurnedAndTinted) {
  T2dParticleRenderer renderer;
  renderer.SetTextureSize(TVec2(32, 16));
  struct TCase {
    const char* what;
    std::vector<std::pair<int, float>> changes;
    float alpha;
    std::vector<TVec2> corners;
    uint32_t color;
  };
  // The cases set these fields: 0-1 position, 2-3 up, 4 scale, 5-7 red, green and blue, 8 alpha.
  // With the 32x16 texture the default quad spans x -16..16 and y -8..8 before the -0.5 shift.
  // Scale 0.5 at (100, 50) gives 91.5..107.5 by 45.5..53.5. Up (1, 0) turns corner (-16, -8) to
  // (8, -16).
  const std::vector<TCase> cases = {
      {"default", {}, 1.0f, {{-16.5f, -8.5f}, {15.5f, -8.5f}, {-16.5f, 7.5f}, {15.5f, 7.5f}}, 0xFFFFFFFFu},
      {"moved and scaled", {{0, 100}, {1, 50}, {4, 0.5f}}, 1.0f,
       {{91.5f, 45.5f}, {107.5f, 45.5f}, {91.5f, 53.5f}, {107.5f, 53.5f}}, 0xFFFFFFFFu},
      {"up to the right turns the quad", {{2, 1}, {3, 0}}, 1.0f,
       {{7.5f, -16.5f}, {7.5f, 15.5f}, {-8.5f, -16.5f}, {-8.5f, 15.5f}}, 0xFFFFFFFFu},
      {"half alpha", {{8, 0.5f}}, 1.0f, {{-16.5f, -8.5f}, {15.5f, -8.5f}, {-16.5f, 7.5f}, {15.5f, 7.5f}},
       0x7FFFFFFFu},
      {"half draw alpha", {{5, 1}, {6, 0.5f}, {7, 0}}, 0.5f,
       {{-16.5f, -8.5f}, {15.5f, -8.5f}, {-16.5f, 7.5f}, {15.5f, 7.5f}}, 0x7FFF7F00u},
      {"colour out of range", {{5, 2}, {6, -1}, {8, 4}}, 2.0f,
       {{-16.5f, -8.5f}, {15.5f, -8.5f}, {-16.5f, 7.5f}, {15.5f, 7.5f}}, 0xFFFF00FFu},
  };
  // The colour packs as ARGB. Alpha is multiplied by the draw alpha, and each channel is clamped
  // to 0..1, multiplied by 255 and truncated. So 0.5 gives 0x7F, and 2, -1 and 4 x 2 give FF, 00
  // and FF.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> record = DefaultRecord(renderer);
    for (auto [index, value] : c.changes) record[static_cast<size_t>(index)] = value;
    TColorVertex quad[4];
    // The draw's half-pixel shift, with no offset of its own.
    renderer.BuildQuad(quad, record.data(), TVec3(-0.5f, -0.5f, 0), c.alpha);
    // The corner order is top-left, top-right, bottom-left, bottom-right of the unturned quad,
    // covering the whole texture.
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(quad[k].x, c.corners[static_cast<size_t>(k)].x) << k;
      EXPECT_FLOAT_EQ(quad[k].y, c.corners[static_cast<size_t>(k)].y) << k;
      EXPECT_EQ(quad[k].color, c.color) << k;
      EXPECT_EQ(quad[k].u, uv[k][0]);
      EXPECT_EQ(quad[k].v, uv[k][1]);
    }
  }
}

// 2.9 is truncated to blend mode 2, an unknown option name changes nothing, and the texture size
// defaults to 1 by 1.
TEST(ParticleRendererOptionsTest, BlendModeIsTheOnlyOption) {
  T2dParticleRenderer renderer;
  const float values[4] = {2.9f, 0, 0, 0};
  renderer.SetOption("blendmode", values);
  EXPECT_EQ(renderer.GetBlendMode(), 2);
  const float other[4] = {5, 0, 0, 0};
  renderer.SetOption("colour", other);
  EXPECT_EQ(renderer.GetBlendMode(), 2);
  EXPECT_EQ(renderer.GetTextureSize().x, 1.0f);
  renderer.SetTexture(nullptr);  // an empty texture keeps the size
  EXPECT_EQ(renderer.GetTextureSize().y, 1.0f);
}

// Particles drawn on the recording device.
class ParticleDrawTest : public RecordingRendererTest {
 protected:
  // Fills a collection of n live default particles at (x, y) = (i % 640, i % 480).
  void Fill(TParticleCollection& collection, const T2dParticleRenderer& renderer, int32_t n) {
    ASSERT_TRUE(collection.SetCapacity(n, renderer.FloatsPerParticle(), nullptr));
    for (int32_t i = 0; i < n; ++i) {
      float* record = collection.TakeFree();
      std::memcpy(record, renderer.GetDefaults(), sizeof(float) * 10);
      record[0] = static_cast<float>(i % 640);
      record[1] = static_cast<float>(i % 480);
    }
  }
  // Draws inside a frame and answers the draws that reached the device.
  std::vector<TRecordedDraw> DrawFrame(T2dParticleRenderer& renderer, const TParticleCollection& collection,
                                       int32_t capacity) {
    // The recorded calls are cleared first so only this frame's draws are returned.
    device.ClearCalls();
    Renderer().BeginDraw();
    Renderer().Begin2d();
    renderer.Draw(TVec3(0, 0, 0), 1.0f, collection.LiveList(), capacity);
    Renderer().End2d();
    Renderer().EndDraw(false);
    return device.Draws();
  }
  static uint32_t Primitives(const std::vector<TRecordedDraw>& draws) {
    uint32_t total = 0;
    for (const TRecordedDraw& draw : draws) total += draw.primitiveCount;
    return total;
  }
};

// Neither zero capacity nor an empty live list sends a draw to the device.
TEST_F(ParticleDrawTest, NothingIsDrawnWithoutCapacityOrParticles) {
  T2dParticleRenderer renderer;
  TParticleCollection collection;
  EXPECT_TRUE(DrawFrame(renderer, collection, 0).empty());
  ASSERT_TRUE(collection.SetCapacity(5, 10, nullptr));
  EXPECT_TRUE(DrawFrame(renderer, collection, 5).empty());
}

TEST_F(ParticleDrawTest, ADrawUsesTheBlendModeAndSetsItBack) {
  T2dParticleRenderer renderer;
  const float additive[4] = {2, 0, 0, 0};
  renderer.SetOption("blendmode", additive);
  TParticleCollection collection;
  Fill(collection, renderer, 3);
  const std::vector<TRecordedDraw> draws = DrawFrame(renderer, collection, 3);
  ASSERT_EQ(draws.size(), 1u);
  // Three quads make two triangles and six indices each.
  EXPECT_EQ(draws[0].primitiveCount, 6u);
  ASSERT_EQ(draws[0].indices.size(), 18u);
  // Newest first: the last particle made leads the vertices.
  TColorVertex first;
  std::memcpy(&first, draws[0].vertices.data(), sizeof first);
  // The newest particle is at x 2. Half of the default 1-wide texture and the draw's half-pixel
  // shift each take 0.5 off.
  EXPECT_FLOAT_EQ(first.x, 2 - 1.0f);
  // The additive mode holds for the particle draw only; afterwards the default effect is back at
  // 0.
  EXPECT_EQ(Renderer().GetDefaultEffect()->blendMode, 0);
}

// Far more particles than 16-bit indices reach: drawn in batches, each with
// indices inside its own vertices, none dropped.
TEST_F(ParticleDrawTest, LargeCountsAreDrawnInBatches) {
  for (bool unindexed : {false, true}) {
    SCOPED_TRACE(unindexed);
    SetConfig("brokenindexedverts", unindexed ? "1" : "0");
    T2dParticleRenderer renderer;
    TParticleCollection collection;
    Fill(collection, renderer, 20000);
    const std::vector<TRecordedDraw> draws = DrawFrame(renderer, collection, 20000);
    EXPECT_GT(draws.size(), 1u);
    // 20000 quads need 80000 vertices, beyond what a 16-bit index reaches, yet all 40000 triangles
    // arrive across the draws.
    EXPECT_EQ(Primitives(draws), 40000u);
    for (const TRecordedDraw& draw : draws) {
      // Each recorded vertex takes 24 bytes, so this turns the byte count into a vertex count.
      const uint32_t vertices = static_cast<uint32_t>(draw.vertices.size() / 24);
      for (uint16_t index : draw.indices) ASSERT_LT(index, vertices);
      // With the broken-indexed-vertices setting, draws carry no indices.
      EXPECT_EQ(draw.indices.empty(), unindexed);
    }
    EXPECT_EQ(log.Count("TDrawCache: a set of"), 0);
  }
  // The setting is restored so later tests draw indexed again.
  SetConfig("brokenindexedverts", "0");
}

}  // namespace
}  // namespace RE50
