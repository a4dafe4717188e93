/*
 * Builds small L3D messages in memory and writes some of them to disk. The box sample holds one
 * top-level mesh, a camera and a one-bone model whose mesh entry draws the box with a lit pass
 * followed by an outline pass. The two-bone rig and the toon rig share one two-bone skeleton, the
 * same wave animation, and a skin whose name matches the model's mesh entry. They differ in the
 * skinned mesh (a fixed 12-vertex bar or a tube of chosen resolution) and in the effect.
 * WriteToonRigSample serializes the toon rig and writes it along with the two generated PNG
 * textures its effect names.
 */
#include "tools/l3d_dump/l3d_samples.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <filesystem>

#include "core/base/math_types.h"
#include "core/files/atomic_file.h"
#include "core/image/image_codecs.h"
#include "core/model3d/bone_matrix.h"
#include "core/render/effect_values.h"
#include "core/render/l3d_values.h"
#include "core/render/render_state.h"

namespace RE50 {

namespace {

// The effects' cull, filter and address settings.
constexpr int32_t kCullCounterClockwise = 3;
constexpr int32_t kFilterLinear = 1;
constexpr int32_t kAddressWrap = 1;

// Adds one vertex with position, normal and texture coordinate, the fields a
// VERTEX_POSITION_NORMAL_TEXCOORD mesh uses.
void AddLitVertex(RuZadidIzu::Mesh* mesh, const TVec3& position, const TVec3& normal, const TVec2& uv) {
  RuZadidIzu::Vertex* vertex = mesh->add_vertices();
  Vec3ToMessage(position, vertex->mutable_position());
  Vec3ToMessage(normal, vertex->mutable_normal());
  Vec2ToMessage(uv, vertex->mutable_tex_coord());
}

// Each face: four corners sharing the face's normal, two triangles.
void BuildBoxMesh(RuZadidIzu::Mesh* mesh) {
  mesh->set_name("box");
  mesh->set_vertex_type(RuZadidIzu::VERTEX_POSITION_NORMAL_TEXCOORD);
  mesh->set_primitive_type(RuZadidIzu::TRIANGLE_LIST);
  // Six faces of four vertices give 24 vertices and 36 indices; the box spans -0.5 to 0.5 on each
  // axis.
  const TVec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const TVec3& normal : normals) {
    // Two axes across the face, chosen so the corners wind the same way on
    // every face.
    const TVec3 side = std::fabs(normal.y) > 0.5f ? TVec3(1, 0, 0) : TVec3(0, 1, 0);
    // Example: normal (1, 0, 0) takes side (0, 1, 0), so up = (0, 0, 1). The y faces use x as
    // their side, because a side parallel to the normal would give a zero cross product.
    const TVec3 up = TVec3::Cross(normal, side);
    // The count of vertices added before this face, so the face's indices below are offsets from
    // its first corner.
    const uint32_t first = static_cast<uint32_t>(mesh->vertices_size());
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& corner : corners) {
      // The face centre plus the corner's offsets, halved: corner (-1, -1) on the +x face is ((1,
      // 0, 0) + (0, -1, 0) + (0, 0, -1)) * 0.5 = (0.5, -0.5, -0.5), with texture coordinate (0,
      // 0).
      const TVec3 position = (normal + side * corner[0] + up * corner[1]) * 0.5f;
      AddLitVertex(mesh, position, normal, TVec2((corner[0] + 1) * 0.5f, (corner[1] + 1) * 0.5f));
    }
    // Corners 0, 1, 2 and 0, 2, 3 split the face's quad along its diagonal.
    for (uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u}) {
      mesh->add_indices(first + index);
    }
  }
}

TMat4 Translation(const TVec3& offset) {
  TMat4 matrix;
  // Only the fourth row is set, to the offset with w 1; the other rows keep what TMat4's
  // constructor gives.
  matrix.Row(3) = TVec4(offset, 1.0f);
  return matrix;
}

void AddBone(RuZadidIzu::Skeleton* skeleton, const char* name, const char* nodeId, int32_t parent,
             const TVec3& translation, const TVec4& rotation) {
  RuZadidIzu::Skeleton::Bone* bone = skeleton->add_bones();
  bone->set_name(name);
  bone->set_node_id(nodeId);
  // A parent of 0 is left unset so the field keeps its default; the root passes -1, which is
  // written.
  if (parent != 0) {
    bone->set_parent_index(parent);
  }
  Vec3ToMessage(translation, bone->mutable_translation());
  Vec4ToMessage(rotation, bone->mutable_rotation()->mutable_value());
}

TMaterial GreyMaterial() {
  // Emissive is left as TMaterial's default.
  TMaterial material;
  material.diffuse = TColor(0.8f, 0.8f, 0.8f, 1.0f);
  material.ambient = TColor(0.25f, 0.25f, 0.25f, 1.0f);
  material.specular = TColor(1.0f, 1.0f, 1.0f, 1.0f);
  material.power = 16.0f;
  return material;
}

// Depth-tested, opaque, back faces culled.
void SetSolidSettings(RuZadidIzu::AbstractEffect* settings) {
  // Every pass of each sample chain calls this, so all passes share the same depth, colour write,
  // blend and cull state.
  settings->set_depth_write(true);
  settings->set_depth_test(true);
  settings->set_color_write(true);
  settings->set_blend_mode(BlendModeToMessage(kBlendOpaque));
  settings->set_cull_mode(CullModeToMessage(kCullCounterClockwise));
}

// A lit 3D pass, then black outlines two pixels wide.
void BuildBoxEffect(RuZadidIzu::Effect* effect) {
  SetSolidSettings(effect->mutable_abstract_effect());
  RuZadidIzu::BasicEffect* basic = effect->mutable_basic_effect();
  basic->set_filter(FilterModeToMessage(kFilterLinear));
  basic->set_address_u(AddressModeToMessage(kAddressWrap));
  basic->set_address_v(AddressModeToMessage(kAddressWrap));
  basic->set_texture_name("box.png");
  RuZadidIzu::Effect3d* lit = effect->mutable_effect3d();
  lit->set_shade_mode(ShadeModeToMessage(kShadingSmooth));
  MaterialToMessage(GreyMaterial(), lit->mutable_material());

  // The outline is the chain's second link: it sets its own solid settings, flat shading, ink
  // colour and width, and no basic texture settings.
  RuZadidIzu::Effect* outline = effect->mutable_next();
  SetSolidSettings(outline->mutable_abstract_effect());
  outline->mutable_effect3d()->set_shade_mode(ShadeModeToMessage(kShadingFlat));
  ColorToMessage(TColor(0, 0, 0, 1), outline->mutable_inking_effect()->mutable_ink_color());
  outline->mutable_inking_effect()->set_line_width(2.0f);
}

// A bar along y from 0 to 2: rings of four vertices at y = 0, 1, 2.
void BuildArmMesh(RuZadidIzu::Mesh* mesh) {
  mesh->set_name("arm_mesh");
  // This layout carries no normal, so the vertices get position, texture coordinate and colour
  // only.
  mesh->set_vertex_type(RuZadidIzu::VERTEX_POSITION_COLOR_TEXCOORD);
  mesh->set_primitive_type(RuZadidIzu::TRIANGLE_LIST);
  const float ring[4][2] = {{-0.2f, -0.2f}, {0.2f, -0.2f}, {0.2f, 0.2f}, {-0.2f, 0.2f}};
  for (int level = 0; level < 3; ++level) {
    for (int corner = 0; corner < 4; ++corner) {
      RuZadidIzu::Vertex* vertex = mesh->add_vertices();
      Vec3ToMessage(TVec3(ring[corner][0], static_cast<float>(level), ring[corner][1]),
                    vertex->mutable_position());
      // u runs 0, 0.25, 0.5, 0.75 around the ring and v 0, 0.5, 1 along the bar.
      Vec2ToMessage(TVec2(static_cast<float>(corner) / 4.0f, static_cast<float>(level) / 2.0f),
                    vertex->mutable_tex_coord());
      // The middle ring gets a different packed colour from the two end rings.
      PackedColorToMessage(level == 1 ? 0xFFFFCC00u : 0xFF3366FFu, vertex->mutable_color());
    }
  }
  for (uint32_t level = 0; level < 2; ++level) {
    for (uint32_t corner = 0; corner < 4; ++corner) {
      // a and b are neighbouring corners of one ring, a + 4 and b + 4 the same corners one ring
      // up, and corner 3 wraps to b = 0. For level 0, corner 0 the triangles are (0, 1, 5) and (0,
      // 5, 4); two levels of four quads give 48 indices.
      const uint32_t a = level * 4 + corner;
      const uint32_t b = level * 4 + (corner + 1) % 4;
      for (uint32_t index : {a, b, b + 4, a, b + 4, a + 4}) {
        mesh->add_indices(index);
      }
    }
  }
}

void BuildArmSkin(RuZadidIzu::Skin* skin) {
  skin->set_name("arm");
  BuildArmMesh(skin->mutable_mesh());
  skin->add_bone_names("shoulder");
  skin->add_bone_names("elbow");
  // The shoulder's inverse bind is TMat4's default.
  Mat4ToMessage(TMat4(), skin->add_inverse_bind_matrices());
  // Inverse bind matrices are bone matrices, read as columns: the elbow's
  // takes the mesh one unit down, into the elbow's space.
  Mat4ToMessage(BoneMatrix(TVec4(0, 0, 0, 1), TVec3(0, -1, 0)), skin->add_inverse_bind_matrices());
  // One influence record per vertex, in the order BuildArmMesh adds them: the y = 0 ring follows
  // the shoulder alone, y = 1 takes 0.5 from each bone, and y = 2 the elbow alone. A bone with no
  // pull is left out instead of being given weight 0.
  for (int level = 0; level < 3; ++level) {
    for (int corner = 0; corner < 4; ++corner) {
      RuZadidIzu::Skin::VertexSkinData* influence = skin->add_vertex_skin_data();
      if (level != 2) {
        influence->add_bone_indices(0);
        influence->add_weights(level == 0 ? 1.0f : 0.5f);
      }
      if (level != 0) {
        influence->add_bone_indices(1);
        influence->add_weights(level == 2 ? 1.0f : 0.5f);
      }
    }
  }
}

void BuildArmEffect(RuZadidIzu::Effect* effect) {
  SetSolidSettings(effect->mutable_abstract_effect());
  RuZadidIzu::ToonShadingEffect* toon = effect->mutable_toon_shading_effect();
  toon->set_texture_name("arm.png");
  toon->set_shading_texture_name("toon_ramp.png");
  ColorToMessage(TColor(0.2f, 0.2f, 0.3f, 1.0f), toon->mutable_color());
  toon->set_use_color(true);
  MaterialToMessage(GreyMaterial(), toon->mutable_material());
}

// The elbow bends about z from 0 to 90 degrees and back.
void BuildWaveAnimation(RuZadidIzu::SkeletalAnimation* animation) {
  animation->set_name("wave");
  // Three keys per channel over a one-second duration.
  animation->set_duration(1.0f);
  const float angles[3] = {0.0f, 0.7853982f, 0.0f};  // half of 0, 90, 0 degrees
  const struct {
    const char* nodeId;
    bool bends;
    TVec3 translation;
  } bones[2] = {{"shoulder_node", false, TVec3(0, 0, 0)}, {"elbow_node", true, TVec3(0, 1, 0)}};
  for (const auto& bone : bones) {
    RuZadidIzu::SkeletalAnimation::AnimationChannel* channel = animation->add_channels();
    // Channels reach bones by node id, so these ids must match those AddArmSkeleton gives the
    // bones.
    channel->set_node_id(bone.nodeId);
    for (float half : angles) {
      const float angle = bone.bends ? half : 0.0f;
      // The rotation is a quaternion (x, y, z, w) about z: the middle key's half angle of
      // 0.7853982 gives about (0, 0, 0.7071, 0.7071), a quarter turn; the shoulder channel keeps
      // (0, 0, 0, 1) at every key.
      Vec4ToMessage(TVec4(0, 0, std::sin(angle), std::cos(angle)), channel->add_rotations()->mutable_value());
      // The translations repeat the bones' rest offsets from AddArmSkeleton, so only the elbow's
      // rotation moves anything.
      Vec3ToMessage(bone.translation, channel->add_translations());
      Vec3ToMessage(TVec3(1, 1, 1), channel->add_scales());
    }
  }
}

// Rings of lit vertices round the y axis; below y = 1 the shoulder holds
// them, above the elbow, blending over the middle third.
void BuildTubeSkin(RuZadidIzu::Skin* skin, int segments, int rings) {
  skin->set_name("tube");
  RuZadidIzu::Mesh* mesh = skin->mutable_mesh();
  mesh->set_name("tube_mesh");
  mesh->set_vertex_type(RuZadidIzu::VERTEX_POSITION_NORMAL_TEXCOORD);
  mesh->set_primitive_type(RuZadidIzu::TRIANGLE_LIST);
  constexpr float kRadius = 0.3f;
  constexpr float kTwoPi = 6.2831853f;
  for (int ring = 0; ring < rings; ++ring) {
    // Rings are spread evenly from y = 0 to y = 2; rings must be at least 2 for this division,
    // which BuildToonRigSample ensures.
    const float y = 2.0f * static_cast<float>(ring) / static_cast<float>(rings - 1);
    // The elbow weight rises linearly from 0 at y = 2/3 to 1 at y = 4/3. With rings = 5, y runs 0,
    // 0.5, 1, 1.5, 2 and the weights are 0, 0, 0.5, 1, 1.
    const float elbow = std::fmin(1.0f, std::fmax(0.0f, (y - 2.0f / 3.0f) * 1.5f));
    for (int segment = 0; segment < segments; ++segment) {
      // Angles start at 0 and stop one step short of a full turn, so no vertex is repeated at the
      // seam.
      const float angle = kTwoPi * static_cast<float>(segment) / static_cast<float>(segments);
      const TVec3 normal(std::cos(angle), 0.0f, std::sin(angle));
      // The outward normal, scaled by the radius, also gives the position on the ring; v = y / 2
      // runs from 0 to 1 along the tube.
      AddLitVertex(mesh, TVec3(normal.x * kRadius, y, normal.z * kRadius), normal,
                   TVec2(static_cast<float>(segment) / static_cast<float>(segments), y * 0.5f));
      // Only the bones that pull are written.
      RuZadidIzu::Skin::VertexSkinData* influence = skin->add_vertex_skin_data();
      if (elbow < 1.0f) {
        influence->add_bone_indices(0);
        influence->add_weights(1.0f - elbow);
      }
      if (elbow > 0.0f) {
        influence->add_bone_indices(1);
        influence->add_weights(elbow);
      }
    }
  }
  for (int ring = 0; ring + 1 < rings; ++ring) {
    for (int segment = 0; segment < segments; ++segment) {
      // a and b are neighbours on one ring (b wraps to the ring's first vertex after the last
      // segment), and c and d are the same vertices one ring up. Each quad gives 6 indices, (rings
      // - 1) * segments * 6 in all.
      const uint32_t a = static_cast<uint32_t>(ring * segments + segment);
      const uint32_t b = static_cast<uint32_t>(ring * segments + (segment + 1) % segments);
      const uint32_t c = a + static_cast<uint32_t>(segments);
      const uint32_t d = b + static_cast<uint32_t>(segments);
      // Counter-clockwise seen from outside.
      for (uint32_t index : {a, c, b, b, c, d}) {
        mesh->add_indices(index);
      }
    }
  }
  // Names are listed in the order of the bone indices 0 and 1 used in the influence records above.
  skin->add_bone_names("shoulder");
  skin->add_bone_names("elbow");
  Mat4ToMessage(TMat4(), skin->add_inverse_bind_matrices());
  // The same inverse bind matrices as the arm skin: TMat4's default for the shoulder and one unit
  // down for the elbow.
  Mat4ToMessage(BoneMatrix(TVec4(0, 0, 0, 1), TVec3(0, -1, 0)), skin->add_inverse_bind_matrices());
}

// Toon shading, then a black outline three pixels wide.
void BuildToonInkEffect(RuZadidIzu::Effect* effect) {
  SetSolidSettings(effect->mutable_abstract_effect());
  RuZadidIzu::ToonShadingEffect* toon = effect->mutable_toon_shading_effect();
  // The texture names are the constants WriteToonRigSample also uses for the PNG files, so the
  // written rig names the textures written beside it.
  toon->set_texture_name(kToonRigTexture);
  toon->set_shading_texture_name(kToonRigRamp);
  TMaterial material = GreyMaterial();
  // Only the diffuse colour differs from the grey material: it is white here.
  material.diffuse = TColor(1.0f, 1.0f, 1.0f, 1.0f);
  MaterialToMessage(material, toon->mutable_material());

  RuZadidIzu::Effect* outline = effect->mutable_next();
  SetSolidSettings(outline->mutable_abstract_effect());
  outline->mutable_effect3d()->set_shade_mode(ShadeModeToMessage(kShadingFlat));
  ColorToMessage(TColor(0, 0, 0, 1), outline->mutable_inking_effect()->mutable_ink_color());
  outline->mutable_inking_effect()->set_line_width(3.0f);
}

void AddArmSkeleton(RuZadidIzu::Model* model) {
  RuZadidIzu::Skeleton* skeleton = model->mutable_skeleton();
  skeleton->set_name("arm_skeleton");
  AddBone(skeleton, "shoulder", "shoulder_node", -1, TVec3(0, 0, 0), TVec4(0, 0, 0, 1));
  AddBone(skeleton, "elbow", "elbow_node", 0, TVec3(0, 1, 0), TVec4(0, 0, 0, 1));
}

}  // namespace

RuZadidIzu::L3dFile BuildToonRigSample(int segments, int rings) {
  // Fewer than 3 segments leaves no tube to enclose, and rings = 1 would divide by zero in
  // BuildTubeSkin, so smaller values are raised to these minimums.
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  RuZadidIzu::L3dFile file;
  BuildWaveAnimation(file.add_animations());
  BuildTubeSkin(file.add_skins(), segments, rings);
  RuZadidIzu::Model* model = file.add_models();
  model->set_name("tube_model");
  Mat4ToMessage(TMat4(), model->mutable_transform());
  AddArmSkeleton(model);
  RuZadidIzu::Model::MeshData* entry = model->add_meshes();
  // The entry names the skin, not its inner mesh "tube_mesh", so a lookup by the skin's name finds
  // this model.
  entry->set_mesh_name("tube");
  entry->set_mesh_flag(true);
  entry->set_node_id("shoulder_node");
  BuildToonInkEffect(entry->mutable_effect());
  return file;
}

std::vector<uint32_t> ToonRigTexturePixels(int32_t& width, int32_t& height) {
  width = 64;
  height = 64;
  // One packed 32-bit value per pixel, row after row.
  std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Horizontal stripes eight rows tall in two alternating colours: rows 0 to 7 take the first
      // colour, rows 8 to 15 the second.
      pixels[static_cast<size_t>(y * width + x)] = (y / 8) % 2 == 0 ? 0xFFF0A030u : 0xFFE06020u;
    }
  }
  return pixels;
}

std::vector<uint32_t> ToonRigRampPixels(int32_t& width, int32_t& height) {
  width = 4;
  height = 1;
  // Dark, middle, light, light: lit from behind stays darkest.
  return {0xFF404040u, 0xFF909090u, 0xFFFFFFFFu, 0xFFFFFFFFu};
}

namespace {

bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
  std::vector<uint8_t> bytes;
  // The row stride is width * 4 bytes, one 32-bit pixel each: 256 bytes for the 64-pixel-wide
  // texture.
  return EncodePng(pixels.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                   static_cast<size_t>(width) * 4, bytes) &&
         WriteFileAtomically(path, bytes.data(), bytes.size());
}

}  // namespace

bool WriteToonRigSample(const std::string& folder, int segments, int rings) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The rig is written first; the steps stop at the first failure, and files already written stay
  // in place.
  const std::string rig = BuildToonRigSample(segments, rings).SerializeAsString();
  if (!WriteFileAtomically(folder + "/rig.l3d", rig.data(), rig.size())) {
    return false;
  }
  int32_t width = 0;
  int32_t height = 0;
  // width and height are set by each pixel function and reused for the ramp, so each PNG is
  // encoded with the size its own pixels came with.
  const std::vector<uint32_t> texture = ToonRigTexturePixels(width, height);
  if (!WritePng(folder + "/" + kToonRigTexture, texture, width, height)) {
    return false;
  }
  const std::vector<uint32_t> ramp = ToonRigRampPixels(width, height);
  return WritePng(folder + "/" + kToonRigRamp, ramp, width, height);
}

RuZadidIzu::L3dFile BuildBoxSample() {
  RuZadidIzu::L3dFile file;
  BuildBoxMesh(file.add_meshes());

  RuZadidIzu::Camera* camera = file.add_cameras();
  camera->set_name("camera");
  // The camera sits at (0, 0, -5), with the offset in the matrix's fourth row.
  Mat4ToMessage(Translation(TVec3(0, 0, -5)), camera->mutable_transform());

  RuZadidIzu::Model* model = file.add_models();
  model->set_name("box_model");
  Mat4ToMessage(TMat4(), model->mutable_transform());
  // A one-bone skeleton is given even though the box is not skinned; the printer notes that the
  // engine makes no model of a model without a skeleton.
  RuZadidIzu::Skeleton* skeleton = model->mutable_skeleton();
  skeleton->set_name("box_skeleton");
  AddBone(skeleton, "root", "root_node", -1, TVec3(0, 0, 0), TVec4(0, 0, 0, 1));
  // The entry names the top-level mesh "box" and ties it to the root bone's node.
  RuZadidIzu::Model::MeshData* entry = model->add_meshes();
  entry->set_mesh_name("box");
  entry->set_node_id("root_node");
  BuildBoxEffect(entry->mutable_effect());
  return file;
}

RuZadidIzu::L3dFile BuildTwoBoneRigSample() {
  RuZadidIzu::L3dFile file;
  BuildWaveAnimation(file.add_animations());
  BuildArmSkin(file.add_skins());

  RuZadidIzu::Model* model = file.add_models();
  model->set_name("arm_model");
  Mat4ToMessage(TMat4(), model->mutable_transform());
  AddArmSkeleton(model);
  RuZadidIzu::Model::MeshData* entry = model->add_meshes();
  // "arm" matches the skin's name, so a lookup by that name finds this model for the arm skin.
  entry->set_mesh_name("arm");
  entry->set_mesh_flag(true);
  entry->set_node_id("shoulder_node");
  BuildArmEffect(entry->mutable_effect());
  return file;
}

}  // namespace RE50
