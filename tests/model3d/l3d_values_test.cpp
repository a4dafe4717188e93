// Conversions between the schema's value messages and the engine's values,
// and the effect enumerations both ways.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/render/effect_values.h"
#include "core/render/l3d_values.h"
#include "platform/host/gfx/gfx_device.h"
#include "proto/mesh.pb.h"
#include "proto/skeleton.pb.h"
#include "proto/vertex.pb.h"

namespace RE50 {
namespace {

// Read-back values such as 127/255 come from dividing a byte, so each channel is compared within
// float tolerance rather than exactly.
void ExpectColor(const TColor& actual, const TColor& expected) {
  EXPECT_FLOAT_EQ(actual.r, expected.r);
  EXPECT_FLOAT_EQ(actual.g, expected.g);
  EXPECT_FLOAT_EQ(actual.b, expected.b);
  EXPECT_FLOAT_EQ(actual.a, expected.a);
}

TEST(L3dValuesTest, ColoursGoThroughThePackedWord) {
  struct Case {
    TColor color;
    uint32_t packed;
    TColor readBack;
  };
  // Worked case: the word is A, R, G, B from the top byte down. 0.5*255 = 127.5 packs as 0x7F and
  // 0.25*255 = 63.75 as 0x3F, so channels are cut down rather than rounded, and they read back as
  // 127/255 and 63/255.
  const Case cases[] = {
      {{1.0f, 0.5f, 0.25f, 1.0f}, 0xFFFF7F3Fu, {1.0f, 127 / 255.0f, 63 / 255.0f, 1.0f}},
      {{0, 0, 0, 1}, 0xFF000000u, {0, 0, 0, 1}},
      {{0, 0, 0, 0}, 0u, {0, 0, 0, 0}},
      // Out of range saturates instead of carrying into the next byte.
      {{2.0f, -1.0f, 1.5f, 0.0f}, 0x00FF00FFu, {1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    RuZadidIzu::Color message;
    ColorToMessage(c.color, &message);
    // The word is written even for all-zero colours, as the transparent-black case shows.
    EXPECT_TRUE(message.has_argb());
    EXPECT_EQ(message.argb(), c.packed) << std::hex << c.packed;
    ExpectColor(ColorFromMessage(message), c.readBack);
  }
}

TEST(L3dValuesTest, AbsentValuesReadAsZeros) {
  // An absent word reads as 0, so even alpha is zero: transparent black, not opaque.
  ExpectColor(ColorFromMessage(RuZadidIzu::Color()), TColor(0, 0, 0, 0));
  EXPECT_EQ(PackedColorFromMessage(RuZadidIzu::Color()), 0u);

  // Through the default instance an absent matrix is all zeros, not the identity.
  const TMat4 matrix = Mat4FromMessage(RuZadidIzu::Mat4::default_instance());
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(matrix.Row(row).Dot(matrix.Row(row)), 0.0f) << row;
  }
  RuZadidIzu::Skeleton::Bone bone;
  // An absent rotation is (0, 0, 0, 0), so callers must not treat it as a usable quaternion.
  const TVec4 rotation = Vec4FromMessage(bone.rotation().value());
  EXPECT_EQ(rotation.LengthSquared(), 0.0f) << "an absent rotation is not the identity";

  RuZadidIzu::Vertex vertex;
  // Only the position is set; normal, texture coordinate and colour stay absent and read as zeros.
  Vec3ToMessage(TVec3(1, 2, 3), vertex.mutable_position());
  EXPECT_EQ(Vec3FromMessage(vertex.normal()), TVec3(0, 0, 0));
  EXPECT_EQ(Vec2FromMessage(vertex.tex_coord()).LengthSquared(), 0.0f);
  EXPECT_EQ(PackedColorFromMessage(vertex.color()), 0u);
  EXPECT_FALSE(vertex.has_normal());
}

TEST(L3dValuesTest, VectorsAndMatricesCopyEveryComponentBothWays) {
  RuZadidIzu::Vec2 v2;
  Vec2ToMessage(TVec2(1.5f, -2.0f), &v2);
  EXPECT_TRUE(v2.IsInitialized());
  EXPECT_EQ(Vec2FromMessage(v2).x, 1.5f);
  EXPECT_EQ(Vec2FromMessage(v2).y, -2.0f);

  RuZadidIzu::Vec3 v3;
  Vec3ToMessage(TVec3(0, -0.0f, 7), &v3);
  // Zero components are written too, so every required component is present.
  EXPECT_TRUE(v3.IsInitialized()) << "zeros are written too";
  EXPECT_EQ(Vec3FromMessage(v3), TVec3(0, 0, 7));

  // The sixteen values go in row by row, so row 3 holds 13 to 16.
  const TMat4 matrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  RuZadidIzu::Mat4 message;
  Mat4ToMessage(matrix, &message);
  EXPECT_TRUE(message.IsInitialized());
  EXPECT_EQ(message.row3().x(), 13.0f) << "row 3 is the translation row";
  const TMat4 back = Mat4FromMessage(message);
  for (int row = 0; row < 4; ++row) {
    const TVec4& a = back.Row(row);
    const TVec4& b = matrix.Row(row);
    // Each component is compared exactly: the conversion copies floats without any arithmetic.
    EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) << row;
  }
}

TEST(L3dValuesTest, MaterialsPairTheirFiveFields) {
  TMaterial material;
  material.ambient = TColor(1, 0, 0, 1);
  material.emissive = TColor(0, 1, 0, 1);
  material.diffuse = TColor(0, 0, 1, 1);
  material.specular = TColor(1, 1, 1, 0);
  material.power = 12.5f;
  RuZadidIzu::Material message;
  MaterialToMessage(material, &message);
  // Ambient red (1, 0, 0, 1) packs as 0xFFFF0000: alpha in the top byte, then red.
  EXPECT_EQ(message.ambient().argb(), 0xFFFF0000u);
  EXPECT_EQ(message.emissive().argb(), 0xFF00FF00u);
  EXPECT_EQ(message.diffuse().argb(), 0xFF0000FFu);
  EXPECT_EQ(message.specular().argb(), 0x00FFFFFFu);
  EXPECT_EQ(message.power(), 12.5f);
  // The round trip is exact because every channel is 0 or 1, which pack and unpack without loss.
  EXPECT_TRUE(MaterialFromMessage(message) == material);

  // Writing sets every field, the black ones too.
  RuZadidIzu::Material black;
  MaterialToMessage(TMaterial(), &black);
  EXPECT_TRUE(black.has_ambient() && black.has_emissive() && black.has_diffuse() && black.has_specular() &&
              black.has_power());
  // An empty message reads as a default TMaterial, so TMaterial() must equal zero colours and the
  // power that an absent field reads as.
  EXPECT_TRUE(MaterialFromMessage(RuZadidIzu::Material()) == TMaterial());
}

TEST(L3dValuesTest, PrimitiveKindsMapBothWaysAndStrayValuesBecomeFans) {
  struct Pair {
    RuZadidIzu::PrimitiveType mesh;
    TGfxPrimitive renderer;
  };
  const Pair pairs[] = {
      {RuZadidIzu::TRIANGLE_LIST, kPrimTriangleList}, {RuZadidIzu::TRIANGLE_FAN, kPrimTriangleFan},
      {RuZadidIzu::TRIANGLE_STRIP, kPrimTriangleStrip}, {RuZadidIzu::LINE_LIST, kPrimLineList},
      {RuZadidIzu::LINE_STRIP, kPrimLineStrip}, {RuZadidIzu::POINT_LIST, kPrimPointList},
  };
  for (const Pair& pair : pairs) {
    EXPECT_EQ(MeshPrimitiveToRenderer(pair.mesh), static_cast<uint32_t>(pair.renderer)) << pair.mesh;
    EXPECT_EQ(RendererPrimitiveToMesh(pair.renderer), static_cast<uint32_t>(pair.mesh)) << pair.renderer;
  }
  // 0, 7 and 0xFFFFFFFF appear in neither table, and both directions send them to the triangle
  // fan.
  for (uint32_t stray : {0u, 7u, 0xFFFFFFFFu}) {
    EXPECT_EQ(MeshPrimitiveToRenderer(stray), static_cast<uint32_t>(kPrimTriangleFan)) << stray;
    EXPECT_EQ(RendererPrimitiveToMesh(stray), static_cast<uint32_t>(RuZadidIzu::TRIANGLE_FAN)) << stray;
  }
}

// One row per enumeration: the engine values 'first' to 'first + count - 1'
// are written as 'firstMessage' onwards; everything else writes 1 and reads
// back as -1.
struct EnumRow {
  const char* name;
  std::function<int(int32_t)> toMessage;
  std::function<int32_t(int)> fromMessage;
  int32_t first;
  int32_t count;
  int firstMessage;
  // This duplicates firstMessage + count - 1 so the test can check the table is consistent.
  int lastValidMessage;
};

TEST(L3dValuesTest, EffectEnumerationsShiftTheEngineSettings) {
  const std::vector<EnumRow> rows = {
      {"blend", BlendModeToMessage, BlendModeFromMessage, 0, 5, 2, 6},
      {"cull", CullModeToMessage, CullModeFromMessage, 1, 3, 2, 4},
      {"filter", FilterModeToMessage, FilterModeFromMessage, 0, 2, 2, 3},
      {"address", AddressModeToMessage, AddressModeFromMessage, 0, 3, 2, 4},
      {"shade", ShadeModeToMessage, ShadeModeFromMessage, 1, 2, 2, 3},
  };
  for (const EnumRow& row : rows) {
    for (int32_t k = 0; k < row.count; ++k) {
      EXPECT_EQ(row.toMessage(row.first + k), row.firstMessage + k) << row.name << " " << row.first + k;
      EXPECT_EQ(row.fromMessage(row.firstMessage + k), row.first + k) << row.name;
    }
    // A mistyped row fails here rather than testing the wrong range.
    EXPECT_EQ(row.lastValidMessage, row.firstMessage + row.count - 1) << row.name;
    for (int32_t stray : {-1, row.first - 1, row.first + row.count, 1000, INT32_MIN, INT32_MAX}) {
      // The skip guards any row whose valid range would include one of the fixed stray values.
      if (stray >= row.first && stray < row.first + row.count) continue;
      EXPECT_EQ(row.toMessage(stray), 1) << row.name << " " << stray;
    }
    // Message 1 is "unset", and 0, negatives and anything past lastValidMessage are out of range,
    // so all of them read back as -1.
    for (int stray : {1, 0, -1, row.lastValidMessage + 1, INT32_MIN, INT32_MAX}) {
      EXPECT_EQ(row.fromMessage(stray), -1) << row.name << " " << stray;
    }
  }
  // The separate-alpha blend modes have no message value.
  EXPECT_EQ(BlendModeToMessage(5), RuZadidIzu::BLEND_UNSET);
  // Engine blend 5 lies outside blend's range of 0 to 4, so it writes the unset value and cannot
  // round-trip.
  EXPECT_EQ(BlendModeFromMessage(BlendModeToMessage(5)), -1);
}

TEST(L3dValuesTest, EffectClassFollowsThePrecedenceOfItsParts) {
  struct Case {
    std::function<void(RuZadidIzu::Effect&)> fill;
    TEffectMessageKind kind;
    const char* className;
  };
  // The parts rank abstract, basic, 2d, 3d, toon shading, inking, and the highest part present
  // decides the class. A basic part alone is kRefusedBasic, but basic with 2d is k2d. The next
  // chain is never consulted.
  const Case cases[] = {
      {[](RuZadidIzu::Effect&) {}, TEffectMessageKind::kNone, ""},
      {[](RuZadidIzu::Effect& e) { e.mutable_abstract_effect(); }, TEffectMessageKind::kPlain, "TEffect"},
      {[](RuZadidIzu::Effect& e) { e.mutable_basic_effect(); }, TEffectMessageKind::kRefusedBasic, "TBasicEffect"},
      {[](RuZadidIzu::Effect& e) { e.mutable_basic_effect(); e.mutable_effect2d(); }, TEffectMessageKind::k2d,
       "T2dEffect"},
      {[](RuZadidIzu::Effect& e) { e.mutable_effect2d(); e.mutable_effect3d(); }, TEffectMessageKind::k3d,
       "T3dEffect"},
      {[](RuZadidIzu::Effect& e) { e.mutable_effect3d(); e.mutable_toon_shading_effect(); },
       TEffectMessageKind::kToonShading, "TToonShadingEffect"},
      {[](RuZadidIzu::Effect& e) { e.mutable_toon_shading_effect(); e.mutable_inking_effect(); },
       TEffectMessageKind::kInking, "TInkingEffect"},
      // Only a chain behind it: nothing selects a class for this one.
      {[](RuZadidIzu::Effect& e) { e.mutable_next()->mutable_abstract_effect(); }, TEffectMessageKind::kNone, ""},
  };
  for (const Case& c : cases) {
    RuZadidIzu::Effect effect;
    c.fill(effect);
    EXPECT_EQ(EffectMessageKind(effect), c.kind) << c.className;
    // The class name is derived from the kind alone; kNone gives the empty string.
    EXPECT_STREQ(EffectMessageClassName(EffectMessageKind(effect)), c.className);
  }
}

}  // namespace
}  // namespace RE50
