// COLLADA geometry and the import driver: primitive elements become meshes,
// vertex keys merge, units scale positions, and broken elements fail alone.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

#include "core/model3d/collada/collada_importer.h"
#include "core/model3d/mesh.h"
#include "tests/model3d/collada_fixture.h"
#include "tests/model3d/geometry_fixture.h"
#include "tools/dae2l3d/dae_sample.h"

namespace RE50 {
namespace {

// Builds a COLLADA source of count floats whose accessor has count / stride entries; Source("pos",
// ..., 12, 3) gives an accessor of 4 entries with stride 3.
std::string Source(const std::string& id, const std::string& values, int count, int stride,
                   const char* params = "<param name='X' type='float'/><param name='Y' type='float'/>"
                                        "<param name='Z' type='float'/>") {
  return "<source id='" + id + "'><float_array id='" + id + "-a' count='" + std::to_string(count) + "'>" + values +
         "</float_array><technique_common><accessor source='#" + id + "-a' count='" +
         std::to_string(count / stride) + "' stride='" + std::to_string(stride) + "'>" + params +
         "</accessor></technique_common></source>";
}

// Two parameters, so uv sources have stride 2.
const char* kUvParams = "<param name='S' type='float'/><param name='T' type='float'/>";

// A COLLADA file with one geometry "G" whose mesh has four positions, two
// normals, two uv pairs, two colours and the given primitive elements.
std::string GeometryFile(const std::string& primitives, const char* meter = nullptr) {
  // Without meter the file has no asset element and the importer keeps its default unit, which the
  // unit test expects to be 1.
  std::string asset = meter ? std::string("<asset><unit meter='") + meter + "'/></asset>" : "";
  // Positions 0..3 are (0 0 0), (1 0 0), (1 1 0) and (0 1 0); the primitive elements go after the
  // vertices element, inside the one mesh.
  return "<COLLADA>" + asset + "<library_geometries><geometry id='G'><mesh>" +
         Source("pos", "0 0 0  1 0 0  1 1 0  0 1 0", 12, 3) + Source("nrm", "0 0 1  0 1 0", 6, 3) +
         Source("uv", "0.25 0.75  1 0", 4, 2, kUvParams) + Source("uv1", "0.5 0.5", 2, 2, kUvParams) +
         Source("col", "1 0 0  0 0.5 0", 6, 3,
                "<param name='R' type='float'/><param name='G' type='float'/><param name='B' type='float'/>") +
         "<vertices id='verts'><input semantic='POSITION' source='#pos'/></vertices>" + primitives +
         "</mesh></geometry></library_geometries></COLLADA>";
}

// The one mesh a good import of the primitive elements gives; null, with
// the failure noted, otherwise.
std::shared_ptr<TMeshImpl> TheOneMesh(const std::string& elements, const char* name) {
  TColladaImport import(GeometryFile(elements));
  // EXPECT rather than ASSERT, so a failing case is reported with its name and the caller's ASSERT
  // on the null result stops it.
  EXPECT_TRUE(import.importer->Succeeded()) << name;
  const auto meshes = import.Meshes();
  EXPECT_EQ(meshes.size(), 1u) << name;
  return meshes.size() == 1 ? meshes[0] : nullptr;
}

// Each case pairs an element kind with the primitive value the mesh reports for it, its index
// count and its merged vertex count.
TEST_F(GeometryTest, PrimitiveElementsMergeVertexKeys) {
  struct TCase {
    const char* name;
    std::string element;
    int32_t primitive;
    int32_t indexCount;
    int32_t vertexCount;
  } cases[] = {
      {"18 values, 6 keys, shared ones merged",
       "<triangles count='2'><input semantic='VERTEX' source='#verts' offset='0'/>"
       "<input semantic='NORMAL' source='#nrm' offset='1'/><input semantic='TEXCOORD' source='#uv' offset='2'/>"
       "<p>0 0 0  1 0 1  2 0 0   0 0 0  2 0 0  3 1 1</p></triangles>",
       4, 6, 4},
      {"two inputs at one offset still take two values",
       "<triangles count='1'><input semantic='VERTEX' source='#verts' offset='0'/>"
       "<input semantic='NORMAL' source='#nrm' offset='0'/><p>0 9 1 9 1 9</p></triangles>",
       4, 3, 2},
      {"tristrips count 3 reads 10 values",
       "<tristrips count='3'><input semantic='VERTEX' source='#verts' offset='0'/>"
       "<input semantic='NORMAL' source='#nrm' offset='1'/><p>0 0 1 0 2 0 3 0 0 1 9 9 9</p></tristrips>",
       5, 5, 5},
      {"trifans", "<trifans count='2'><input semantic='VERTEX' source='#verts' offset='0'/><p>0 1 2 3</p></trifans>",
       6, 4, 4},
      {"lines", "<lines count='2'><input semantic='VERTEX' source='#verts' offset='0'/><p>0 1 1 2</p></lines>", 2,
       4, 3},
      {"linestrip",
       "<linestrip count='2'><input semantic='VERTEX' source='#verts' offset='0'/><p>0 1 2 3</p></linestrip>", 3, 3,
       3},
  };
  for (const TCase& c : cases) {
    const std::shared_ptr<TMeshImpl> mesh = TheOneMesh(c.element, c.name);
    ASSERT_TRUE(mesh) << c.name;
    EXPECT_EQ(mesh->GetPrimitive(), c.primitive) << c.name;
    EXPECT_EQ(mesh->GetIndexCount(), c.indexCount) << c.name;
    EXPECT_EQ(mesh->GetVertexCount(), c.vertexCount) << c.name;
    // The mesh is named after the geometry id.
    EXPECT_STREQ(mesh->name.CStr(), "G") << c.name;
  }
}

// COLLADA writes count strips or fans, one "p" list each; read so (as one
// triangle list) when there are several lists or the one list is too short
// for the count, and as one strip when one list holds what the count asks.
TEST_F(GeometryTest, StripsAndFansOfSeveralListsBecomeTriangleLists) {
  const std::string vertex = "<input semantic='VERTEX' source='#verts' offset='0'/>";
  const std::string sixQuads = [] {
    std::string lists;
    for (int i = 0; i < 6; ++i) lists += "<p>0 0 1 0 2 0 3 0</p>";
    return lists;
  }();
  struct TCase {
    const char* name;
    std::string element;
    int32_t primitive;
    int32_t indexCount;
    std::vector<int> positions;  // of the drawn corners; empty: not checked
  } cases[] = {
      {"strips of two lists, every other triangle turned back",
       "<tristrips count='2'>" + vertex + "<p>0 1 2 3</p><p>3 2 1</p></tristrips>", 4, 9,
       {0, 1, 2, 2, 1, 3, 3, 2, 1}},
      {"fans of two lists", "<trifans count='2'>" + vertex + "<p>0 1 2 3</p><p>1 2 3</p></trifans>", 4, 9,
       {0, 1, 2, 0, 2, 3, 1, 2, 3}},
      {"one list shorter than the count asks makes no zeros",
       "<tristrips count='6'>" + vertex + "<p>0 1 2 3</p></tristrips>", 4, 6, {0, 1, 2, 2, 1, 3}},
      {"the seams joining strips are left out",
       "<tristrips count='2'>" + vertex + "<p>0 1 2 2 3 3</p><p>0 1 3</p></tristrips>", 4, 6, {0, 1, 2, 0, 1, 3}},
      {"six lists of four vertices give twelve triangles",
       "<tristrips count='6'>" + vertex + "<input semantic='NORMAL' source='#nrm' offset='1'/>" + sixQuads +
           "</tristrips>",
       4, 36, {}},
      {"one list holding what the count asks stays one strip",
       "<tristrips count='2'>" + vertex + "<p>0 1 2 3 0 0</p></tristrips>", 5, 4, {0, 1, 2, 3}},
      {"one fan list likewise", "<trifans count='1'>" + vertex + "<p>3 0 1</p></trifans>", 6, 3, {3, 0, 1}},
  };
  for (const TCase& c : cases) {
    const std::shared_ptr<TMeshImpl> mesh = TheOneMesh(c.element, c.name);
    ASSERT_TRUE(mesh) << c.name;
    EXPECT_EQ(mesh->GetPrimitive(), c.primitive) << c.name;
    ASSERT_EQ(mesh->GetIndexCount(), c.indexCount) << c.name;
    if (c.positions.empty()) continue;
    // Positions 0..3 are (0 0), (1 0), (1 1), (0 1).
    std::vector<int> drawn;
    for (int32_t i = 0; i < mesh->GetIndexCount(); ++i) {
      const TMeshVertex& v = mesh->LitVertices()[mesh->GetIndices()[i]];
      // Maps a drawn vertex back to its position number by its x and y.
      drawn.push_back(v.y == 0.0f ? (v.x == 0.0f ? 0 : 1) : (v.x == 0.0f ? 3 : 2));
    }
    EXPECT_EQ(drawn, c.positions) << c.name;
  }
}

// Polygon lists are not read: the geometry loses them, and says so once per
// element with its kind and count; the import itself goes on.
TEST_F(GeometryTest, PolygonElementsAreLeftOutWithALogLine) {
  const std::string vertex = "<input semantic='VERTEX' source='#verts' offset='0'/>";
  // Follows each polygon element, so the geometry still yields one triangle mesh.
  const std::string good = "<triangles count='1'>" + vertex + "<p>0 1 2</p></triangles>";
  struct TCase {
    std::string element;
    const char* said;
  } cases[] = {
      {"<polylist count='2'>" + vertex + "<vcount>4 3</vcount><p>0 1 2 3 0 1 2</p></polylist>",
       "a polylist element of 2 polygons"},
      {"<polygons count='1'>" + vertex + "<p>0 1 2 3</p></polygons>", "a polygons element of 1 polygons"},
      {"<linestrips count='3'>" + vertex + "<p>0 1</p><p>1 2</p><p>2 3</p></linestrips>",
       "a linestrips element of 3 line strips"},
  };
  for (const TCase& c : cases) {
    // Counts only the lines logged while it lives, so each case is counted alone.
    TLogCapture caseLog;
    TColladaImport import(GeometryFile(c.element + good));
    const std::string line = std::string("ERROR: Collada geometry G: ") + c.said +
                             " is not read (only triangles, tristrips, trifans, lines and linestrip are); export "
                             "the model triangulated.";
    EXPECT_EQ(caseLog.Count(line), 1) << c.said;
    // The importer keeps the same line in Skipped.
    ASSERT_EQ(import.importer->Skipped().size(), 1u) << c.said;
    EXPECT_EQ(std::string(import.importer->Skipped()[0].CStr()), line);
    // A left-out element does not fail the import.
    EXPECT_TRUE(import.importer->Succeeded()) << c.said;
    const auto meshes = import.Meshes();
    ASSERT_EQ(meshes.size(), 1u) << c.said;
    EXPECT_EQ(meshes[0]->GetPrimitive(), 4) << c.said;
  }
  TColladaImport clean(GeometryFile(good));
  EXPECT_TRUE(clean.importer->Skipped().empty());
}

// COLLADA's usual single strip (count='1', the whole strip in its list)
// reads as one triangle; what is left of the list is said, not dropped.
TEST_F(GeometryTest, AStripListLongerThanItsCountIsNamed) {
  TLogCapture log;
  // Count 1 asks for one triangle, 3 values; the other 3 of the 6 are named in the log, not read.
  TColladaImport import(GeometryFile(
      "<tristrips count='1'><input semantic='VERTEX' source='#verts' offset='0'/><p>0 1 2 3 0 1</p></tristrips>"));
  const std::string line =
      "ERROR: Collada geometry G: a tristrips element of count 1 holds 6 index values and reads 3; the rest is not "
      "read (count is taken as the triangles of its one strip); export the model triangulated.";
  EXPECT_EQ(log.Count(line), 1);
  ASSERT_EQ(import.importer->Skipped().size(), 1u);
  EXPECT_EQ(std::string(import.importer->Skipped()[0].CStr()), line);
  const auto meshes = import.Meshes();
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes[0]->GetIndexCount(), 3);
  TColladaImport exact(GeometryFile(
      "<trifans count='1'><input semantic='VERTEX' source='#verts' offset='0'/><p>0 1 2</p></trifans>"));
  EXPECT_TRUE(exact.importer->Skipped().empty());
}

TEST_F(GeometryTest, LayoutsAndTextureCoordinates) {
  const std::string vertex = "<input semantic='VERTEX' source='#verts' offset='0'/>";
  struct TCase {
    const char* name;
    std::string inputs;
    bool lit;
    float u, v;
  } cases[] = {
      {"lit flips v", "<input semantic='TEXCOORD' source='#uv' offset='0' set='0'/>", true, 0.25f, 0.25f},
      {"coloured keeps v",
       "<input semantic='COLOR' source='#col' offset='0'/><input semantic='TEXCOORD' source='#uv' offset='0'/>",
       false, 0.25f, 0.75f},
      {"normal and colour give lit",
       "<input semantic='NORMAL' source='#nrm' offset='0'/><input semantic='COLOR' source='#col' offset='0'/>"
       "<input semantic='TEXCOORD' source='#uv' offset='0'/>",
       true, 0.25f, 0.25f},
      {"set 1 alone is used", "<input semantic='TEXCOORD' source='#uv1' offset='0' set='1'/>", true, 0.5f, 0.5f},
      {"set 0 wins over set 1",
       "<input semantic='TEXCOORD' source='#uv1' offset='0' set='1'/>"
       "<input semantic='TEXCOORD' source='#uv' offset='0' set='0'/>",
       true, 0.25f, 0.25f},
      {"a huge set sizes nothing", "<input semantic='TEXCOORD' source='#uv1' offset='0' set='2000000000'/>", true,
       0.5f, 0.5f},
  };
  for (const TCase& c : cases) {
    // Every input sits at offset 0, so each vertex takes one value per input; 12 zeros cover four
    // inputs on three vertices.
    TColladaImport import(GeometryFile("<triangles count='1'>" + vertex + c.inputs + "<p>0 0 0 0 0 0 0 0 0 0 0 0</p></triangles>"));
    const auto meshes = import.Meshes();
    ASSERT_EQ(meshes.size(), 1u) << c.name;
    ASSERT_EQ(meshes[0]->IsLit(), c.lit) << c.name;
    if (c.lit) {
      EXPECT_FLOAT_EQ(meshes[0]->LitVertices()[0].u, c.u) << c.name;
      EXPECT_FLOAT_EQ(meshes[0]->LitVertices()[0].v, c.v) << c.name;
    } else {
      EXPECT_FLOAT_EQ(meshes[0]->ColorVertices()[0].u, c.u) << c.name;
      EXPECT_FLOAT_EQ(meshes[0]->ColorVertices()[0].v, c.v) << c.name;
      // The colour (1 0 0) is expected as 0x00FF0000.
      EXPECT_EQ(meshes[0]->ColorVertices()[0].color, 0x00FF0000u) << c.name;
    }
  }
}

TEST_F(GeometryTest, TheUnitScalesPositionsOnly) {
  const std::string element =
      "<triangles count='1'><input semantic='VERTEX' source='#verts' offset='0'/>"
      "<input semantic='NORMAL' source='#nrm' offset='1'/><input semantic='TEXCOORD' source='#uv' offset='2'/>"
      "<p>1 0 1 2 0 1 3 0 1</p></triangles>";
  for (const char* meter : {"0.01", "bad", static_cast<const char*>(nullptr)}) {
    TColladaImport import(GeometryFile(element, meter));
    // A meter that is not a number falls back to 1, as a missing one does.
    const float unit = meter && std::string(meter) == "0.01" ? 0.01f : 1.0f;
    EXPECT_FLOAT_EQ(import.importer->Unit(), unit);
    const auto meshes = import.Meshes();
    ASSERT_EQ(meshes.size(), 1u);
    const TMeshVertex& second = meshes[0]->LitVertices()[1];
    EXPECT_FLOAT_EQ(second.x, unit);
    EXPECT_FLOAT_EQ(second.y, unit);
    // The normal and uv are not scaled by the unit.
    EXPECT_FLOAT_EQ(second.nz, 1.0f);
    EXPECT_FLOAT_EQ(second.u, 1.0f);
  }
}

TEST_F(GeometryTest, TheBoxGivesTwoMeshesRegisteredUnderTheIdAndTheIdWithUnderscore) {
  TColladaImport import(SampleBoxDae());
  EXPECT_TRUE(import.importer->Succeeded());
  const auto meshes = import.Meshes();
  ASSERT_EQ(meshes.size(), 2u);
  EXPECT_EQ(meshes[0]->GetIndexCount(), 24);
  EXPECT_EQ(meshes[0]->GetVertexCount(), 16);
  EXPECT_EQ(meshes[1]->GetIndexCount(), 12);
  // The importer registers each mesh with the asset manager, under the geometry id and then the id
  // with an underscore.
  EXPECT_EQ(assets.FindAsset("Cube"), meshes[0]);
  EXPECT_EQ(assets.FindAsset("Cube_"), meshes[1]);
  TColladaImporter::TInstanceList instances;
  ASSERT_TRUE(import.importer->FindGeometryInstances(instances, "Cube"));
  ASSERT_EQ(instances.size(), 2u);
  EXPECT_STREQ(instances[1].material.CStr(), "MetalSymbol");
  EXPECT_FALSE(import.importer->FindGeometryInstances(instances, "Sphere"));
  // Position 7 is a corner of two wood sides: two vertices come from it.
  const TColladaImporter::TVertexOrigins* origins = import.importer->FindVertexOrigins(meshes[0]);
  ASSERT_NE(origins, nullptr);
  EXPECT_EQ(origins->at(7).size(), 2u);
  EXPECT_STREQ(import.importer->TextureFolder().CStr(), "models/textures");
}

TEST_F(GeometryTest, BrokenPrimitiveElementsFailAloneWithALogLine) {
  // Follows each broken element, so the import fails as a whole while this lines mesh is still
  // made.
  const std::string good = "<lines count='1'><input semantic='VERTEX' source='#verts' offset='0'/><p>0 1</p></lines>";
  struct TCase {
    const char* name;
    std::string element;
    const char* why;
  } cases[] = {
      {"count 0", "<triangles count='0'><input semantic='VERTEX' source='#verts' offset='0'/><p>0 1 2</p></triangles>",
       "no index values"},
      {"no inputs", "<triangles count='1'><p>0 1 2</p></triangles>", "no VERTEX input"},
      {"no VERTEX", "<triangles count='1'><input semantic='NORMAL' source='#nrm' offset='0'/><p>0 1 2</p></triangles>",
       "no VERTEX input"},
      {"no offset", "<triangles count='1'><input semantic='VERTEX' source='#verts'/><p>0 1 2</p></triangles>",
       "an input without a good offset"},
      {"no p", "<triangles count='1'><input semantic='VERTEX' source='#verts' offset='0'/></triangles>",
       "no \"p\" list"},
      {"hostile count",
       "<triangles count='1000000000'><input semantic='VERTEX' source='#verts' offset='0'/><p>0 1 2</p></triangles>",
       "a bad count"},
      {"count past 64 bits",
       "<triangles count='9223372036854775807'><input semantic='VERTEX' source='#verts' offset='0'/>"
       "<input semantic='NORMAL' source='#nrm' offset='0'/><p>0 1 2</p></triangles>",
       "a bad count"},
      {"negative count",
       "<tristrips count='-2'><input semantic='VERTEX' source='#verts' offset='0'/><p>0 1 2</p></tristrips>",
       "a bad count"},
      {"offset past the inputs",
       "<triangles count='1'><input semantic='VERTEX' source='#verts' offset='5'/><p>0 1 2</p></triangles>", nullptr},
      {"index past the positions",
       "<triangles count='1'><input semantic='VERTEX' source='#verts' offset='0'/><p>0 1 4</p></triangles>", nullptr},
      {"negative normal index",
       "<triangles count='1'><input semantic='VERTEX' source='#verts' offset='0'/>"
       "<input semantic='NORMAL' source='#nrm' offset='1'/><p>0 0 1 -1 2 0</p></triangles>",
       nullptr},
  };
  for (const TCase& c : cases) {
    TLogCapture caseLog;
    TColladaImport import(GeometryFile(c.element + good));
    EXPECT_FALSE(import.importer->Succeeded()) << c.name;
    const auto meshes = import.Meshes();
    ASSERT_EQ(meshes.size(), 1u) << c.name;
    // The one mesh is the good lines element's.
    EXPECT_EQ(meshes[0]->GetPrimitive(), 2) << c.name;
    if (c.why) {
      EXPECT_EQ(caseLog.Count(std::string("ERROR: Collada geometry G: a ") +
                              (c.element.find("tristrips") != std::string::npos ? "tristrips" : "triangles") +
                              " element with " + c.why + " makes no mesh."),
                1)
          << c.name;
    } else {
      // Cases without a reason fail on a bad index instead, with the one shared line.
      EXPECT_TRUE(caseLog.Contains("ERROR: Collada geometry G: an index leaves its source; the element makes no mesh."))
          << c.name;
    }
  }
}

TEST_F(GeometryTest, MoreThan65536VerticesInOneElementMakeNoMesh) {
  // 41 positions x 41 normals x 41 uvs give enough distinct keys.
  std::string positions, normals, uvs, p;
  for (int i = 0; i < 41; ++i) {
    positions += std::to_string(i) + " 0 0 ";
    normals += "0 0 1 ";
    uvs += "0 0 ";
  }
  // 65538 is 21846 triangles and one vertex past the 65536 limit.
  const int vertices = 65537 + 1;  // a whole number of triangles
  for (int v = 0; v < vertices; ++v) {
    // Keys (v % 41, v / 41 % 41, v / 1681) differ for every v below 41 * 41 * 41, so no vertex
    // merges.
    p += std::to_string(v % 41) + " " + std::to_string(v / 41 % 41) + " " + std::to_string(v / 1681) + " ";
  }
  const std::string text =
      "<COLLADA><library_geometries><geometry id='Big'><mesh>" + Source("pos", positions, 123, 3) +
      Source("nrm", normals, 123, 3) + Source("uv", uvs, 82, 2, kUvParams) +
      "<vertices id='verts'><input semantic='POSITION' source='#pos'/></vertices><triangles count='" +
      std::to_string(vertices / 3) +
      "'><input semantic='VERTEX' source='#verts' offset='0'/><input semantic='NORMAL' source='#nrm' offset='1'/>"
      "<input semantic='TEXCOORD' source='#uv' offset='2'/><p>" + p +
      "</p></triangles></mesh></geometry></library_geometries></COLLADA>";
  TColladaImport import(text);
  EXPECT_FALSE(import.importer->Succeeded());
  // An element over the limit makes no mesh and the geometry has no other.
  EXPECT_TRUE(import.Meshes().empty());
  EXPECT_TRUE(log.Contains("ERROR: Collada geometry Big: an element has more than 65536 vertices and makes no mesh."));
}

}  // namespace
}  // namespace RE50
