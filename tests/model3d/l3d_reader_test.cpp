// Whole L3D files: through the file layer (loose files and pack entries) and
// from bytes, under the format's limits.
#include <gtest/gtest.h>
#include <google/protobuf/stubs/logging.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/files/name_map.h"
#include "core/files/pack_files.h"
#include "core/model3d/l3d_reader.h"
#include "tests/files/files_fixture.h"
#include "tests/model3d/wire_bytes.h"
#include "tools/l3d_dump/l3d_samples.h"

namespace RE50 {
namespace {

using L3dReaderTest = FilesTest;

bool Parse(const std::string& bytes, TL3dDocument& document, TString* reason = nullptr) {
  return document.Parse(bytes.data(), bytes.size(), reason);
}

std::string NamedMesh(const std::string& name, const std::string& more = "") {
  return LengthField(3, LengthField(1, name) + more);
}

// A file whose one model draws one mesh through a chain of 'effects' empty
// effects: the last lies effects + 2 levels below the file (model, entry).
std::string EffectChainFile(int effects) {
  RuZadidIzu::L3dFile file;
  RuZadidIzu::Model::MeshData* entry = file.add_models()->add_meshes();
  entry->set_mesh_name("m");
  RuZadidIzu::Effect* effect = entry->mutable_effect();
  for (int i = 1; i < effects; ++i) {
    effect = effect->mutable_next();
  }
  return file.SerializeAsString();
}

TEST_F(L3dReaderTest, TheSampleScenesComeBackWholeFromLooseFilesAndPacks) {
  const std::string box = BuildBoxSample().SerializeAsString();
  const std::string rig = BuildTwoBoneRigSample().SerializeAsString();
  WriteFile("models/box.l3d", box);
  WriteFile("assets/models.ztp", BuildPack({{"models/rig.l3d", rig}}));
  MountPack("::assets/models.ztp", GetNameMap());

  TL3dDocument document;
  ASSERT_TRUE(document.Read("::models/box.l3d"));
  EXPECT_EQ(document.File().SerializeAsString(), box);
  EXPECT_EQ(document.File().meshes(0).name(), "box");
  EXPECT_EQ(document.File().meshes(0).vertices_size(), 24);

  WriteFile("models/empty.l3d", "");
  ASSERT_TRUE(document.Read("::models/empty.l3d")) << "a file of no bytes holds no objects";
  EXPECT_EQ(document.File().ByteSizeLong(), 0u);

  ASSERT_TRUE(document.Read("models/rig.l3d")) << LogText();
  EXPECT_EQ(document.File().SerializeAsString(), rig);
  EXPECT_EQ(document.File().skins(0).vertex_skin_data_size(), 12);
  EXPECT_EQ(document.File().models(0).skeleton().bones(0).parent_index(), -1);
  EXPECT_EQ(document.File().meshes_size(), 0) << "the files read before left nothing behind";
}

TEST_F(L3dReaderTest, RefusedFilesLeaveTheMessageEmptyAndSayWhy) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  RuZadidIzu::L3dFile missingZ;
  RuZadidIzu::Vec3* position = missingZ.add_meshes()->add_vertices()->mutable_position();
  missingZ.mutable_meshes(0)->set_name("m");
  position->set_x(1);
  position->set_y(2);
  const std::string camera = LengthField(2, LengthField(1, "c"));
  const std::vector<Case> cases = {
      {"a Vec3 without z in one vertex", missingZ.SerializePartialAsString(), "required fields are missing"},
      {"a mesh without its name", LengthField(3, VarintField(5, 2)), "required fields are missing"},
      {"an entry without its mesh name", LengthField(5, LengthField(2, VarintField(2, 1))),
       "required fields are missing"},
      // z arrives as a varint: skipped as a wrong wire type, so z is missing.
      {"a Vec3 with a varint z",
       NamedMesh("m", LengthField(2, LengthField(1, FloatField(1, 0) + FloatField(2, 0) + VarintField(3, 1)))),
       "required fields are missing"},
      {"a zero tag at the top", camera + std::string(1, '\0'), "ends before its last byte"},
      {"an end-group tag at the top", camera + Tag(1, kWireEndGroup), "ends before its last byte"},
      {"an end-group tag ending a sub-message", LengthField(2, LengthField(1, "c") + Tag(3, kWireEndGroup)),
       "malformed"},
      {"a length past the end", Tag(3, kWireLength) + Varint(100) + LengthField(1, "m"), "malformed"},
      {"a cut float", camera + Tag(2, kWireLength) + Varint(6) + Tag(1, kWireLength) + Varint(4) + FloatField(1, 1),
       "malformed"},
  };
  for (const Case& c : cases) {
    TL3dDocument document;
    ASSERT_TRUE(Parse(camera, document));
    TString reason;
    EXPECT_FALSE(Parse(c.bytes, document, &reason)) << c.name;
    EXPECT_NE(std::string(reason.CStr()).find(c.reason), std::string::npos) << c.name << ": " << reason.CStr();
    EXPECT_EQ(document.File().ByteSizeLong(), 0u) << c.name;
  }

  WriteFile("broken.l3d", missingZ.SerializePartialAsString());
  TL3dDocument document;
  EXPECT_FALSE(document.Read("::broken.l3d"));
  EXPECT_NE(LogText().find("ERROR: the L3D file ::broken.l3d is refused: required fields are missing"),
            std::string::npos)
      << LogText();
  EXPECT_FALSE(document.Read("::absent.l3d"));
  EXPECT_NE(LogText().find("ERROR: the L3D file ::absent.l3d is refused: it does not open"), std::string::npos);
}

// Records of two bytes each become message objects many times larger: the
// parse stops once the objects would pass a budget of the file's size.
TEST_F(L3dReaderTest, ManyEmptyRecordsAreRefusedByTheirMemory) {
  std::string records;
  for (int i = 0; i < 512 * 1024; ++i) records += LengthField(5, "");
  TL3dDocument document;
  TString reason;
  EXPECT_FALSE(Parse(records, document, &reason));
  EXPECT_NE(std::string(reason.CStr()).find("its records would take more than 8388608 bytes of memory"),
            std::string::npos)
      << reason.CStr();
  EXPECT_EQ(document.File().ByteSizeLong(), 0u);
  // The budget is the parse's own: a sample file reads after it.
  ASSERT_TRUE(Parse(LengthField(2, LengthField(1, "c")), document, &reason)) << reason.CStr();
  EXPECT_EQ(document.File().cameras_size(), 1);
}

TEST_F(L3dReaderTest, AcceptedFilesReadAsTheFormatSays) {
  TL3dDocument document;
  ASSERT_TRUE(Parse("", document)) << "a file of no bytes is a file without objects";
  EXPECT_EQ(document.File().animations_size() + document.File().cameras_size() + document.File().meshes_size() + document.File().skins_size() +
                document.File().models_size(),
            0);

  // Out-of-range enumeration values leave the default.
  ASSERT_TRUE(Parse(NamedMesh("m", VarintField(5, 7) + VarintField(3, 0)), document));
  EXPECT_EQ(document.File().meshes(0).primitive_type(), RuZadidIzu::TRIANGLE_LIST);
  EXPECT_FALSE(document.File().meshes(0).has_primitive_type());
  EXPECT_EQ(document.File().meshes(0).vertex_type(), RuZadidIzu::VERTEX_POSITION_NORMAL_TEXCOORD);

  ASSERT_TRUE(Parse(LengthField(5, LengthField(2, LengthField(1, "box"))), document)) << "a model needs no name";
  EXPECT_FALSE(document.File().models(0).has_name());

  // Fields the schema does not declare are skipped, a group among them.
  ASSERT_TRUE(Parse(NamedMesh("a") + VarintField(6, 1) + LengthField(6, "xyz") + Tag(7, kWireStartGroup) +
                        VarintField(1, 2) + Tag(7, kWireEndGroup) + NamedMesh("b"),
                    document));
  ASSERT_EQ(document.File().meshes_size(), 2);
  EXPECT_EQ(document.File().meshes(1).name(), "b");

  // Two files one after the other read as one.
  const std::string box = BuildBoxSample().SerializeAsString();
  const std::string rig = BuildTwoBoneRigSample().SerializeAsString();
  ASSERT_TRUE(Parse(box + rig + box, document));
  EXPECT_EQ(document.File().meshes_size(), 2);
  EXPECT_EQ(document.File().skins_size(), 1);
  ASSERT_EQ(document.File().models_size(), 3);
  EXPECT_EQ(document.File().models(1).name(), "arm_model");

  // A bone without a parent index hangs from bone 0; -1 makes a root.
  const std::string bone = LengthField(1, "b") + LengthField(2, "n");
  ASSERT_TRUE(Parse(LengthField(5, LengthField(3, LengthField(1, "s") + LengthField(2, bone) +
                                                      LengthField(2, bone + VarintField(3, ~0ull)))),
                    document));
  EXPECT_EQ(document.File().models(0).skeleton().bones(0).parent_index(), 0);
  EXPECT_EQ(document.File().models(0).skeleton().bones(1).parent_index(), -1);
}

// The protobuf runtime of today is more lenient than the one the format was
// written for in two ways that no engine path can tell apart.
TEST_F(L3dReaderTest, TheRuntimesLeniencyIsPinned) {
  TL3dDocument document;
  // Packed indices sent one by one are taken as well.
  ASSERT_TRUE(Parse(NamedMesh("m", VarintField(4, 3) + VarintField(4, 5)), document));
  ASSERT_EQ(document.File().meshes(0).indices_size(), 2);
  EXPECT_EQ(document.File().meshes(0).indices(1), 5u);

  // An unknown field is kept and would be written again.
  RuZadidIzu::Vec2 vec;
  const std::string bytes = FloatField(1, 1) + FloatField(2, 2) + VarintField(9, 4);
  ASSERT_TRUE(vec.ParseFromString(bytes));
  EXPECT_EQ(vec.x(), 1.0f);
  EXPECT_EQ(vec.SerializeAsString(), bytes);
}

TEST_F(L3dReaderTest, SixtyFourLevelsBelowTheFileParseAndSixtyFiveFail) {
  TL3dDocument document;
  ASSERT_TRUE(Parse(EffectChainFile(62), document));
  int depth = 3;  // model, entry, first effect
  for (const RuZadidIzu::Effect* e = &document.File().models(0).meshes(0).effect(); e->has_next(); e = &e->next()) {
    ++depth;
  }
  EXPECT_EQ(depth, 64);
  TString reason;
  EXPECT_FALSE(Parse(EffectChainFile(63), document, &reason));
  EXPECT_NE(std::string(reason.CStr()).find("nested too deeply"), std::string::npos);

  // Unknown groups count as levels too: 63 inside a model is 64 deep.
  auto groups = [](int levels) {
    std::string inner;
    for (int i = 0; i < levels; ++i) inner += Tag(9, kWireStartGroup);
    for (int i = 0; i < levels; ++i) inner += Tag(9, kWireEndGroup);
    return LengthField(5, inner);
  };
  EXPECT_TRUE(Parse(groups(63), document));
  EXPECT_FALSE(Parse(groups(64), document));
  EXPECT_FALSE(Parse(groups(200000), document)) << "no recursion of the process's own";
}

TEST_F(L3dReaderTest, FilesAboveTheLimitAreRefusedBeforeTheyAreRead) {
  // Exactly at the limit: one unknown record that fills the document.File().
  const int32_t header = 1 + 4;  // tag and a four-byte length
  std::string limit = Tag(15, kWireLength) + Varint(kL3dMaxFileBytes - header);
  ASSERT_EQ(limit.size(), static_cast<size_t>(header));
  limit.resize(kL3dMaxFileBytes, 'x');
  WriteFile("limit.l3d", limit);
  TL3dDocument document;
  EXPECT_TRUE(document.Read("::limit.l3d")) << LogText();
  limit.clear();
  limit.shrink_to_fit();

  // One byte more: a sparse file whose bytes would not even parse.
  WriteFile("over.l3d", "");
  ASSERT_EQ(::truncate("over.l3d", kL3dMaxFileBytes + 1), 0);
  TString reason;
  EXPECT_FALSE(document.Read("::over.l3d", &reason));
  EXPECT_STREQ(reason.CStr(), "it is 67108865 bytes, more than the 67108864 an L3D file may hold");
  const std::string bytes(static_cast<size_t>(kL3dMaxFileBytes) + 1, '\0');
  EXPECT_FALSE(document.Parse(bytes.data(), bytes.size(), &reason));
  EXPECT_STREQ(reason.CStr(), "it is 67108865 bytes, more than the 67108864 an L3D file may hold");
}

TEST_F(L3dReaderTest, TheRuntimesOwnLinesReachTheEngineLog) {
  TL3dDocument document;
  ASSERT_TRUE(Parse("", document));  // the first parse installs the forwarding
  GOOGLE_LOG(ERROR) << "a runtime complaint";
  GOOGLE_LOG(WARNING) << "a runtime remark";
  EXPECT_NE(LogText().find("ERROR: protobuf: a runtime complaint"), std::string::npos) << LogText();
  EXPECT_NE(LogText().find(": protobuf: a runtime remark"), std::string::npos);
}

}  // namespace
}  // namespace RE50
