// The generated schema classes: type names, defaults, presence and the wire
// form where the format pins it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "proto/l3dfile.pb.h"
#include "tests/model3d/wire_bytes.h"

namespace RE50 {
namespace {

// GetTypeName gives the package-qualified name, and nested types are joined with dots, such as
// "RuZadidIzu.Skin.VertexSkinData".
TEST(L3dSchemaTest, EveryMessageAnswersItsFullTypeName) {
  const std::vector<std::pair<const google::protobuf::MessageLite*, const char*>> messages = {
      {&RuZadidIzu::Vec2::default_instance(), "RuZadidIzu.Vec2"},
      {&RuZadidIzu::Vec3::default_instance(), "RuZadidIzu.Vec3"},
      {&RuZadidIzu::Vec4::default_instance(), "RuZadidIzu.Vec4"},
      {&RuZadidIzu::Quat::default_instance(), "RuZadidIzu.Quat"},
      {&RuZadidIzu::Mat3::default_instance(), "RuZadidIzu.Mat3"},
      {&RuZadidIzu::Mat4::default_instance(), "RuZadidIzu.Mat4"},
      {&RuZadidIzu::Color::default_instance(), "RuZadidIzu.Color"},
      {&RuZadidIzu::Material::default_instance(), "RuZadidIzu.Material"},
      {&RuZadidIzu::Vertex::default_instance(), "RuZadidIzu.Vertex"},
      {&RuZadidIzu::AbstractEffect::default_instance(), "RuZadidIzu.AbstractEffect"},
      {&RuZadidIzu::BasicEffect::default_instance(), "RuZadidIzu.BasicEffect"},
      {&RuZadidIzu::Effect2d::default_instance(), "RuZadidIzu.Effect2d"},
      {&RuZadidIzu::Effect3d::default_instance(), "RuZadidIzu.Effect3d"},
      {&RuZadidIzu::ToonShadingEffect::default_instance(), "RuZadidIzu.ToonShadingEffect"},
      {&RuZadidIzu::InkingEffect::default_instance(), "RuZadidIzu.InkingEffect"},
      {&RuZadidIzu::Effect::default_instance(), "RuZadidIzu.Effect"},
      {&RuZadidIzu::Mesh::default_instance(), "RuZadidIzu.Mesh"},
      {&RuZadidIzu::Mesh_VertexData::default_instance(), "RuZadidIzu.Mesh.VertexData"},
      {&RuZadidIzu::Skin::default_instance(), "RuZadidIzu.Skin"},
      {&RuZadidIzu::Skin_VertexSkinData::default_instance(), "RuZadidIzu.Skin.VertexSkinData"},
      {&RuZadidIzu::Skeleton::default_instance(), "RuZadidIzu.Skeleton"},
      {&RuZadidIzu::Skeleton_Bone::default_instance(), "RuZadidIzu.Skeleton.Bone"},
      {&RuZadidIzu::SkeletalAnimation::default_instance(), "RuZadidIzu.SkeletalAnimation"},
      {&RuZadidIzu::SkeletalAnimation_AnimationChannel::default_instance(),
       "RuZadidIzu.SkeletalAnimation.AnimationChannel"},
      {&RuZadidIzu::Camera::default_instance(), "RuZadidIzu.Camera"},
      {&RuZadidIzu::Model::default_instance(), "RuZadidIzu.Model"},
      {&RuZadidIzu::Model_MeshData::default_instance(), "RuZadidIzu.Model.MeshData"},
      {&RuZadidIzu::L3dFile::default_instance(), "RuZadidIzu.L3dFile"},
  };
  for (const auto& [message, name] : messages) {
    EXPECT_EQ(message->GetTypeName(), name);
    EXPECT_EQ(message->ByteSizeLong(), 0u) << name << ": a default instance encodes to nothing";
    // New returns a fresh heap object of the same type; unique_ptr frees it at the end of each
    // round.
    std::unique_ptr<google::protobuf::MessageLite> fresh(message->New());
    EXPECT_EQ(fresh->GetTypeName(), name);
  }
}

TEST(L3dSchemaTest, UnsetFieldsReadTheirDefaults) {
  const RuZadidIzu::Mesh mesh;
  // Unset enumerations read the schema's defaults while has_vertex_type stays false. Reading a
  // value therefore does not prove it was sent.
  EXPECT_EQ(mesh.vertex_type(), RuZadidIzu::VERTEX_POSITION_NORMAL_TEXCOORD);
  EXPECT_EQ(mesh.primitive_type(), RuZadidIzu::TRIANGLE_LIST);
  EXPECT_FALSE(mesh.has_vertex_type());
  EXPECT_TRUE(mesh.name().empty());

  // Every enumeration of the effects defaults to 1, "not set".
  const RuZadidIzu::Effect effect;
  // These accessors read through unset sub-messages to their default instances, so nothing is
  // created by reading.
  EXPECT_EQ(effect.abstract_effect().blend_mode(), RuZadidIzu::BLEND_UNSET);
  EXPECT_EQ(effect.abstract_effect().cull_mode(), RuZadidIzu::CULL_UNSET);
  EXPECT_EQ(effect.basic_effect().filter(), RuZadidIzu::FILTER_UNSET);
  EXPECT_EQ(effect.basic_effect().address_u(), RuZadidIzu::ADDRESS_UNSET);
  EXPECT_EQ(effect.effect3d().shade_mode(), RuZadidIzu::SHADE_UNSET);
  EXPECT_FALSE(effect.abstract_effect().depth_write());
  EXPECT_EQ(effect.inking_effect().line_width(), 0.0f);

  // Reading through a chain of unset messages ends at defaults.
  const RuZadidIzu::Model model;
  EXPECT_EQ(model.meshes_size(), 0);
  EXPECT_EQ(model.skeleton().name(), "");
  EXPECT_EQ(model.transform().row3().w(), 0.0f);
  // next() on a default instance yields another default instance, so any depth of reading ends in
  // zeros.
  EXPECT_EQ(RuZadidIzu::Effect::default_instance().next().next().effect3d().material().diffuse().argb(), 0u);

  const RuZadidIzu::Skeleton::Bone bone;
  // Because the default is 0, a bone without field 3 hangs from bone 0; a root must carry -1
  // explicitly.
  EXPECT_EQ(bone.parent_index(), 0) << "an absent parent is bone 0";
}

TEST(L3dSchemaTest, RequiredFieldsAreTestedAtEveryDepth) {
  RuZadidIzu::L3dFile file;
  RuZadidIzu::Model* model = file.add_models();
  // IsInitialized walks every nested message, so one entry that lacks a required field fails the
  // whole file.
  EXPECT_TRUE(file.IsInitialized()) << "a model needs no name";
  RuZadidIzu::Model::MeshData* entry = model->add_meshes();
  EXPECT_FALSE(file.IsInitialized()) << "an entry needs its mesh name";
  entry->set_mesh_name("box");
  EXPECT_TRUE(file.IsInitialized());

  RuZadidIzu::Mesh* mesh = file.add_meshes();
  mesh->set_name("box");
  RuZadidIzu::Vec3* position = mesh->add_vertices()->mutable_position();
  position->set_x(1);
  position->set_y(2);
  EXPECT_FALSE(file.IsInitialized()) << "a Vec3 without z, deep in one vertex";
  position->set_z(3);
  EXPECT_TRUE(file.IsInitialized());
}

TEST(L3dSchemaTest, WireFormsThatTheFormatPins) {
  RuZadidIzu::Skeleton::Bone bone;
  bone.set_parent_index(-1);
  const std::string root = bone.SerializePartialAsString();
  // An int32 of -1 is sign-extended to 64 bits, so its varint takes ten bytes. With the one-byte
  // tag that makes 11.
  EXPECT_EQ(root.size(), 11u) << "a negative int32 takes ten bytes after its tag";
  EXPECT_EQ(root, VarintField(3, 0xFFFFFFFFFFFFFFFFull));

  RuZadidIzu::Effect effect;
  effect.mutable_effect2d();
  // 0x1A is field 3 with wire type 2 (3 << 3 | 2 = 26). Setting an empty sub-message makes it
  // present, so it is written with length 0.
  EXPECT_EQ(effect.SerializeAsString(), std::string("\x1A\x00", 2)) << "an empty marker is its tag and length 0";

  RuZadidIzu::Mesh mesh;
  mesh.set_name("m");
  EXPECT_EQ(mesh.SerializeAsString(), LengthField(1, "m")) << "an empty packed list writes nothing";
  mesh.add_indices(1);
  mesh.add_indices(300);
  // 1 takes one varint byte and 300 takes two, so field 4 holds a three-byte packed record.
  EXPECT_EQ(mesh.SerializeAsString(), LengthField(1, "m") + LengthField(4, Varint(1) + Varint(300)))
      << "indices go as one packed record";

  RuZadidIzu::Skin::VertexSkinData influence;
  influence.add_bone_indices(2);
  influence.add_weights(0.5f);
  // Both repeated fields are packed: even a single index or weight goes in its own length record,
  // and the float is written as four bytes.
  EXPECT_EQ(influence.SerializeAsString(),
            LengthField(1, Varint(2)) + LengthField(2, FloatBytes(0.5f)));
}

TEST(L3dSchemaTest, TheEmptyVertexDataMessageSkipsWhateverItReads) {
  RuZadidIzu::Mesh_VertexData data;
  // VertexData declares no fields, so all three records are unknown. They are kept until Clear and
  // are never required.
  const std::string bytes = VarintField(1, 5) + LengthField(2, "xyz") + FloatField(3, 1.0f);
  EXPECT_TRUE(data.ParseFromString(bytes));
  EXPECT_TRUE(data.IsInitialized());
  data.Clear();
  EXPECT_EQ(data.ByteSizeLong(), 0u);
}

TEST(L3dSchemaTest, RepeatedSingularMessagesMergeAndLaterScalarsWin) {
  const std::string first =
      LengthField(1, FloatField(1, 1) + FloatField(2, 2)) + LengthField(2, FloatField(1, 5) + FloatField(2, 6));
  const std::string second = LengthField(1, FloatField(2, 9));
  RuZadidIzu::Mat3 matrix;
  // A partial parse skips the required-field check, so rows that carry only x and y are still
  // taken.
  ASSERT_TRUE(matrix.ParsePartialFromString(first + second));
  EXPECT_EQ(matrix.row0().x(), 1.0f) << "kept from the first occurrence";
  // The second field-1 record merges into row0: x = 1 stays, and y goes from 2 to 9.
  EXPECT_EQ(matrix.row0().y(), 9.0f) << "replaced by the second";
  EXPECT_EQ(matrix.row1().y(), 6.0f);
}

}  // namespace
}  // namespace RE50
