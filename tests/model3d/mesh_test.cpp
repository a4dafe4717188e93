// Meshes and cameras: made from messages, checked, given normals, saved
// back, and drawn on the recording device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model3d/camera.h"
#include "core/model3d/file_objects.h"
#include "core/render/l3d_values.h"
#include "core/model3d/mesh.h"
#include "proto/camera.pb.h"
#include "tests/model3d/geometry_fixture.h"

namespace RE50 {
namespace {

// Builds a three-vertex triangle with indices 0, 1, 2. The vertex type comes in as a plain int so
// that tests can pass numbers the enum does not name. Each vertex has its own colour, so the
// colour of vertex 1 can be told apart after a save.
RuZadidIzu::Mesh TriangleMessage(int vertexType) {
  RuZadidIzu::Mesh message;
  message.set_name("tri");
  message.set_vertex_type(static_cast<RuZadidIzu::VertexType>(vertexType));
  AddMessageVertex(&message, TVec3(0, 0, 0), TVec3(0, 0, 1), 0xFF102030u, TVec2(0, 0));
  AddMessageVertex(&message, TVec3(1, 0, 0), TVec3(0, 0, 1), 0x80405060u, TVec2(1, 0));
  AddMessageVertex(&message, TVec3(0, 1, 0), TVec3(0, 0, 1), 0x00708090u, TVec2(0, 1));
  for (uint32_t index : {0u, 1u, 2u}) message.add_indices(index);
  return message;
}

// Types 3 and 4 must each fail and log their own number. Types 1 and 2 must load and save back
// under the same type.
TEST_F(GeometryTest, VertexTypesOtherThanLitAndColouredAreRefusedWithTheirNumber) {
  for (int type : {3, 4}) {
    EXPECT_FALSE(TMeshImpl::Create("file", TriangleMessage(type))) << type;
    EXPECT_TRUE(log.Contains("TMeshImpl : Attempt to create a mesh with unknown vertex type " + std::to_string(type)));
  }
  for (int type : {1, 2}) {
    std::shared_ptr<TMeshImpl> mesh = TMeshImpl::Create("file", TriangleMessage(type));
    ASSERT_TRUE(mesh) << type;
    RuZadidIzu::Mesh saved;
    mesh->SaveTo(&saved);
    EXPECT_EQ(saved.vertex_type(), type);
  }
  // A type-1 message with its vertices and indices cleared is still refused, so a mesh with
  // nothing in it is never created from a message.
  RuZadidIzu::Mesh empty = TriangleMessage(1);
  empty.clear_vertices();
  empty.clear_indices();
  EXPECT_FALSE(TMeshImpl::Create("file", empty));
}

// In every case the bad index sits at entry 2. Both ways of building a mesh must refuse it: Create
// from a message and Make from coloured vertices.
TEST_F(GeometryTest, AnIndexThatNamesNoVertexRefusesTheMeshOnEveryPath) {
  struct Case {
    const char* what;
    size_t vertices;
    uint32_t badIndex;
  };
  const Case cases[] = {
      {"at the vertex count", 3, 3},
      {"far past the vertex count", 3, 1000000},
      // 65536 cut to 16 bits would be 0, a valid vertex.
      {"above 65535 though below the count", 65537, 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RuZadidIzu::Mesh message;
    message.set_name("bad");
    // Each vertex gets its own x so the vertices are distinct. The last case builds a message of
    // 65537 vertices.
    for (size_t i = 0; i < c.vertices; ++i) AddMessageVertex(&message, TVec3(static_cast<float>(i), 0, 0));
    for (uint32_t index : {0u, 1u, c.badIndex}) message.add_indices(index);
    EXPECT_FALSE(TMeshImpl::Create("file", message));
    // A refused mesh must not be registered either; names are registered as file then mesh name in
    // angle brackets, as "scene<tri>" shows below.
    EXPECT_FALSE(assets.FindAsset("file<bad>"));
    const std::string line = "ERROR: TMeshImpl : mesh bad is refused: index " + std::to_string(c.badIndex) +
                             " (entry 2) does not name one of its " + std::to_string(c.vertices) + " vertices";
    EXPECT_TRUE(log.Contains(line)) << line;

    // Default coloured vertices with primitive 4 are accepted when the indices are good, as the
    // check after the loop shows. So the refusal here comes from the index alone.
    std::vector<TMeshColorVertex> colored(c.vertices);
    EXPECT_FALSE(TMeshImpl::Make("bad", colored, {0, 1, c.badIndex}, 4));
  }
  EXPECT_TRUE(TMeshImpl::Make("good", std::vector<TMeshColorVertex>(3), {0, 1, 2}, 4));
}

// Make fills in any normal that is zero from the faces the vertex belongs to, and leaves nonzero
// normals as given. Only the triangle primitives (4, 5 and 6 here) produce normals.
TEST(MeshNormalsTest, ZeroNormalsAreMadeFromTheFacesAndGivenOnesStay) {
  struct Case {
    const char* what;
    std::vector<TVec3> positions;
    std::vector<TVec3> normals;
    std::vector<uint32_t> indices;
    int32_t primitive;
    std::vector<TVec3> expected;
  };
  const TVec3 zero(0, 0, 0);
  // For the weighted case, face 0,1,2 has cross product (0,0,4) and face 0,3,1 has (0,2,0).
  // Vertices 0 and 1 sum to (0,2,4), which normalises to (0,0.447,0.894). For the strip, triangle
  // 0,1,2 gives (0,0,-1) and triangle 1,2,3 gives (0,0,1). Vertices 1 and 2 lie in both, so their
  // sums cancel to zero.
  const Case cases[] = {
      {"all given stay unchanged, even unnormalised",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 2}, {1, 0, 0}, {0, 3, 0}}, {0, 1, 2}, 4,
       {{0, 0, 2}, {1, 0, 0}, {0, 3, 0}}},
      // Two faces at a right angle, the larger one (area 2) weighing twice.
      {"smooth and area-weighted; an unused vertex keeps zero",
       {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}, {9, 9, 9}}, {zero, zero, zero, zero, zero},
       {0, 1, 2, 0, 3, 1}, 4,
       {{0, 0.447214f, 0.894427f}, {0, 0.447214f, 0.894427f}, {0, 0, 1}, {0, 1, 0}, zero}},
      {"a flat strip without winding correction",
       {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {zero, zero, zero, zero}, {0, 1, 2, 3}, 5,
       {{0, 0, -1}, zero, zero, {0, 0, 1}}},
      {"a fan turns about its first index",
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {zero, zero, zero, zero}, {0, 1, 2, 3}, 6,
       {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
      {"a given normal stays beside generated ones",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, zero, zero}, {0, 1, 2}, 4,
       {{1, 0, 0}, {0, 0, 1}, {0, 0, 1}}},
      {"a line list keeps zeros", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {zero, zero, zero}, {0, 1, 1, 2}, 2,
       {zero, zero, zero}},
      {"a point list keeps zeros", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {zero, zero, zero}, {0, 1, 2}, 1,
       {zero, zero, zero}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TMeshVertex> vertices;
    for (size_t i = 0; i < c.positions.size(); ++i) {
      const TVec3& p = c.positions[i];
      const TVec3& n = c.normals[i];
      // Position, then normal, then two fields left at zero.
      vertices.push_back(TMeshVertex{p.x, p.y, p.z, n.x, n.y, n.z, 0, 0});
    }
    std::shared_ptr<TMeshImpl> mesh = TMeshImpl::Make("normals", vertices, c.indices, c.primitive);
    ASSERT_TRUE(mesh);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      SCOPED_TRACE(i);
      // The lit vertices are read back in input order, so index i matches the expected normal i.
      const TMeshVertex& v = mesh->GetLitVertices()[i];
      ExpectNear(TVec3(v.nx, v.ny, v.nz), c.expected[i]);
    }
  }
}

// Each message primitive type is checked with both accepted vertex types. A second create-and-save
// must give byte-identical output, which shows the primitive mapping is reversible.
TEST_F(GeometryTest, SavedMeshesReadBackWithTheirPrimitiveAndRegisterUnderTheFileName) {
  // Message primitive types; 2 (fan) goes to the renderer's 6 and back.
  for (int primitive = 1; primitive <= 6; ++primitive) {
    for (int type : {1, 2}) {
      SCOPED_TRACE(std::to_string(primitive) + "/" + std::to_string(type));
      RuZadidIzu::Mesh message = TriangleMessage(type);
      message.set_primitive_type(static_cast<RuZadidIzu::PrimitiveType>(primitive));
      std::shared_ptr<TMeshImpl> mesh = TMeshImpl::Create("scene", message);
      ASSERT_TRUE(mesh);
      // Create registers the mesh under the file name plus the mesh name, and the registry returns
      // the same pointer.
      EXPECT_EQ(assets.FindAsset("scene<tri>"), mesh);
      RuZadidIzu::Mesh saved;
      mesh->SaveTo(&saved);
      EXPECT_EQ(saved.primitive_type(), primitive);
      std::shared_ptr<TMeshImpl> again = TMeshImpl::Create("again", saved);
      ASSERT_TRUE(again);
      RuZadidIzu::Mesh savedAgain;
      again->SaveTo(&savedAgain);
      EXPECT_EQ(savedAgain.SerializeAsString(), saved.SerializeAsString());
      EXPECT_EQ(std::vector<uint32_t>(saved.indices().begin(), saved.indices().end()),
                (std::vector<uint32_t>{0, 1, 2}));
      // Only the coloured type (2) keeps the vertex colour through a save; the lit type writes 0.
      EXPECT_EQ(saved.vertices(1).color().argb(), type == 2 ? 0x80405060u : 0u);
      EXPECT_EQ(saved.vertices(2).tex_coord().y(), 1.0f);
    }
  }
}

// A mesh reports the class name TMesh, is a TMesh and an asset, and is not a camera. Load succeeds
// at once. A lit (type 1) mesh has no coloured vertex array.
TEST_F(GeometryTest, AMeshIsATMeshAndAnAssetOnly) {
  std::shared_ptr<TMeshImpl> mesh = TMeshImpl::Create("f", TriangleMessage(1));
  ASSERT_TRUE(mesh);
  EXPECT_STREQ(mesh->GetClassName(), "TMesh");
  EXPECT_TRUE(mesh->IsKindOf(&TMesh::ClassId));
  EXPECT_TRUE(mesh->IsKindOf(&TAsset::ClassId));
  EXPECT_FALSE(mesh->IsKindOf(&TCamera::ClassId));
  EXPECT_TRUE(mesh->Load());
  EXPECT_EQ(mesh->GetColorVertices(), nullptr);
}

// The device's recorded draws are read only after FinishFrame. A coloured vertex is drawn with a
// 24-byte stride, and the indices reach the device as 16-bit values.
TEST_F(GeometryTest, AMeshDrawsItsOwnVerticesThroughTheCurrentEffect) {
  std::shared_ptr<TMeshImpl> colored = TMeshImpl::Create("f", TriangleMessage(2));
  ASSERT_TRUE(colored);
  colored->Draw();
  FinishFrame();
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(device.Draws()[0].stride, 24u);
  EXPECT_EQ(device.Draws()[0].indices, (std::vector<uint16_t>{0, 1, 2}));
  const std::vector<TVec3> positions = DrawnPositions(0);
  ASSERT_EQ(positions.size(), 3u);
  ExpectNear(positions[1], TVec3(1, 0, 0));
}

// The capturing effect is set before either draw, so it sees every draw the renderer passes on.
// The lit mesh arrives as kind 0 with primitive 4 and three indices. The empty mesh adds nothing,
// so exactly one draw is recorded.
TEST_F(GeometryTest, LitMeshesReachTheRendererAsKindZeroAndEmptyOnesDrawNothing) {
  auto capture = std::make_shared<TCapturingEffect>();
  TRenderer::Instance().SetEffect(capture);
  std::shared_ptr<TMeshImpl> lit = TMeshImpl::Create("f", TriangleMessage(1));
  ASSERT_TRUE(lit);
  lit->Draw();
  // The draw reads at least one index; a mesh without any draws nothing.
  std::shared_ptr<TMeshImpl> empty = TMeshImpl::Make("empty", std::vector<TMeshColorVertex>(3), {}, 4);
  ASSERT_TRUE(empty);
  empty->Draw();
  ASSERT_EQ(capture->draws.size(), 1u);
  EXPECT_EQ(capture->draws[0].kind, 0);
  EXPECT_EQ(capture->draws[0].primitive, 4);
  EXPECT_EQ(capture->draws[0].indexCount, 3);
  ExpectNear(capture->draws[0].positions[2], TVec3(0, 1, 0));
}

// CreateCamera does not register the camera, unlike meshes. Its class name is TCameraImpl, and it
// counts as a camera and an asset but not a mesh.
TEST_F(GeometryTest, CamerasRoundTripAndStayOutOfTheRegistry) {
  RuZadidIzu::Camera message;
  message.set_name("eye");
  // Sixteen distinct values, so any transposed or misplaced element shows up after the round trip.
  const TMat4 transform(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  Mat4ToMessage(transform, message.mutable_transform());
  std::shared_ptr<TCamera> camera = CreateCamera("scene", message);
  ASSERT_TRUE(camera);
  EXPECT_FALSE(assets.FindAsset("scene<eye>"));
  EXPECT_STREQ(camera->GetClassName(), "TCameraImpl");
  EXPECT_TRUE(camera->Load());
  for (TClassId id : {&TCameraImpl::ClassId, &TCamera::ClassId, &TAsset::ClassId}) EXPECT_TRUE(camera->IsKindOf(id));
  EXPECT_FALSE(camera->IsKindOf(&TMesh::ClassId));

  RuZadidIzu::Camera saved;
  camera->SaveTo(&saved);
  std::shared_ptr<TCamera> again = CreateCamera("scene", saved);
  EXPECT_EQ(again->name, TString("eye"));
  ExpectNear(again->GetTransform(), transform);

  // An absent transform is all zeros, not the identity.
  RuZadidIzu::Camera bare;
  bare.set_name("bare");
  ExpectNear(CreateCamera("scene", bare)->GetTransform(), TMat4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  // A camera built directly, not from a message, starts with 1 in row 3's w, unlike the all-zero
  // matrix read from a message without a transform.
  EXPECT_EQ(TCameraImpl("fresh").GetTransform().Row(3).w, 1.0f);
}

}  // namespace
}  // namespace RE50
