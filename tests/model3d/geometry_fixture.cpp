/*
 * Provides helpers for geometry tests. TWorldRecordingDevice records the world transform of each
 * indexed draw before passing it on. GeometryTest opens a frame and a 3D block on that device and
 * clears the recordings, so each test sees only its own calls; FinishFrame closes the block and
 * the frame once. TCapturingEffect keeps the vertex positions and world matrix it receives instead
 * of drawing. The remaining functions build meshes and compare vectors and matrices within a
 * tolerance.
 */
#include "tests/model3d/geometry_fixture.h"

#include <cstring>

#include "core/render/effect.h"
#include "core/render/renderer.h"

namespace RE50 {

uint32_t TWorldRecordingDevice::DrawIndexedPrimitiveUP(TGfxPrimitive type, uint32_t minIndex, uint32_t vertexCount,
                                                       uint32_t primitiveCount, const uint16_t* indices,
                                                       const void* vertices, uint32_t stride) {
  // The transform is read before forwarding, so each entry is the one in force for this draw, and
  // entries pair by index with the device's recorded draws.
  drawWorlds.push_back(GetTransform(kTransformWorld));
  return TRecordingGfxDevice::DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices, vertices,
                                                     stride);
}

void GeometryTest::SetUp() {
  StartRenderer(device, 640, 480);
  TRenderer& renderer = TRenderer::Instance();
  // A failed assertion ends SetUp here, leaving inFrame false, so TearDown does not end a frame
  // that never began.
  ASSERT_TRUE(renderer.BeginDraw());
  ASSERT_TRUE(renderer.Begin3d());
  renderer.SetEffect(std::make_shared<TEffect>());
  inFrame = true;
  // Drops the calls made while starting the frame and the 3D block.
  device.ClearCalls();
  device.drawWorlds.clear();
}

void GeometryTest::TearDown() {
  FinishFrame();
  TRenderer::DestroyInstance();
}

void GeometryTest::FinishFrame() {
  // The guard lets a test call FinishFrame itself before TearDown calls it again.
  if (!inFrame) return;
  TRenderer& renderer = TRenderer::Instance();
  renderer.End3d();
  renderer.EndDraw(false);
  inFrame = false;
}

std::vector<TVec3> GeometryTest::DrawnPositions(size_t draw) {
  std::vector<TVec3> positions;
  // An out-of-range index yields an empty list rather than a failure.
  if (draw >= device.Draws().size()) return positions;
  const TRecordedDraw& recorded = device.Draws()[draw];
  // Takes the first three floats of each whole vertex and ignores a trailing partial one. With
  // stride 24 and 50 bytes, offsets 0 and 24 give two positions.
  for (size_t offset = 0; offset + recorded.stride <= recorded.vertices.size(); offset += recorded.stride) {
    float xyz[3];
    std::memcpy(xyz, recorded.vertices.data() + offset, sizeof(xyz));
    positions.emplace_back(xyz[0], xyz[1], xyz[2]);
  }
  return positions;
}

void AddMessageVertex(RuZadidIzu::Mesh* mesh, const TVec3& position, const TVec3& normal, uint32_t argb,
                      const TVec2& uv) {
  RuZadidIzu::Vertex* vertex = mesh->add_vertices();
  vertex->mutable_position()->set_x(position.x);
  vertex->mutable_position()->set_y(position.y);
  vertex->mutable_position()->set_z(position.z);
  // The coloured layout stores argb where the lit layout stores the normal, so only one of the two
  // arguments is used; both layouts get the tex coord.
  if (mesh->vertex_type() == RuZadidIzu::VERTEX_POSITION_COLOR_TEXCOORD) {
    vertex->mutable_color()->set_argb(argb);
  } else {
    vertex->mutable_normal()->set_x(normal.x);
    vertex->mutable_normal()->set_y(normal.y);
    vertex->mutable_normal()->set_z(normal.z);
  }
  vertex->mutable_tex_coord()->set_x(uv.x);
  vertex->mutable_tex_coord()->set_y(uv.y);
}

void TCapturingEffect::DrawOwn(TRendererData&, int32_t type, const TVertexSet& set, const uint16_t*,
                               int32_t indexCount) {
  TDraw draw;
  draw.kind = set.GetKind();
  draw.primitive = type;
  draw.indexCount = indexCount;
  // Reads the first three floats of each vertex at the set's stride, as DrawnPositions does. The
  // index pointer is ignored and only its count is kept.
  const auto* bytes = static_cast<const uint8_t*>(set.GetVertices());
  for (int32_t i = 0; i < set.GetCount(); ++i) {
    float xyz[3];
    std::memcpy(xyz, bytes + static_cast<size_t>(i) * set.GetStride(), sizeof(xyz));
    draw.positions.emplace_back(xyz[0], xyz[1], xyz[2]);
  }
  draw.world = TRenderer::Instance().GetWorldMatrix();
  draws.push_back(draw);
}

std::shared_ptr<TMeshImpl> ColoredMesh(const std::vector<TVec3>& positions, const std::vector<uint32_t>& indices) {
  std::vector<TMeshColorVertex> vertices;
  // Every vertex is opaque white with zero uv.
  for (const TVec3& p : positions) vertices.push_back(TMeshColorVertex{p.x, p.y, p.z, 0xFFFFFFFFu, 0, 0});
  return TMeshImpl::Make("colored", std::move(vertices), indices, 4);
}

std::shared_ptr<TMeshImpl> LitMesh(const std::vector<TVec3>& positions, const std::vector<uint32_t>& indices,
                                   int32_t primitive, const char* name) {
  std::vector<TMeshVertex> vertices;
  for (const TVec3& p : positions) vertices.push_back(TMeshVertex{p.x, p.y, p.z, 0, 0, 0, 0, 0});
  return TMeshImpl::Make(name, std::move(vertices), indices, primitive);
}

void ExpectNear(const TVec3& actual, const TVec3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectNear(const TVec4& actual, const TVec4& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
  EXPECT_NEAR(actual.w, expected.w, tolerance);
}

void ExpectNear(const TMat4& actual, const TMat4& expected, float tolerance) {
  for (int row = 0; row < 4; ++row) {
    // The trace names the row in any failure.
    SCOPED_TRACE(row);
    ExpectNear(actual.Row(row), expected.Row(row), tolerance);
  }
}

// Acting on a column vector with the translation in the last column, (1, 0, 0) maps to (t.x, 1 +
// t.y, t.z).
TMat4 QuarterTurnZ(const TVec3& t) {
  return TMat4(0, -1, 0, t.x,
               1, 0, 0, t.y,
               0, 0, 1, t.z,
               0, 0, 0, 1);
}

}  // namespace RE50
