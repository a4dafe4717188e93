/*
 * Turns a parsed L3D message into indented text lines, two spaces for each depth level. Every
 * Describe function writes through one TTextOut. With no sink it keeps all lines for the
 * string-returning entry points; given a FILE, it writes them out in chunks and reports whether
 * every write succeeded. The plain description walks animations, cameras, meshes, skins and models
 * in that order and only reads the message. The pose description builds engine skeletons,
 * animation instances and skin meshes from the message, drives them from one clock set to the
 * asked time, and prints the resulting bone matrices and skinned positions.
 */
#include "tools/l3d_dump/l3d_printer.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "core/base/math_types.h"
#include "core/render/effect_values.h"
#include "core/render/l3d_values.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skeleton.h"
#include "core/model3d/skin_mesh.h"
#include "core/tasks/clock.h"

namespace RE50 {

namespace {

// Lines kept as text, or with a sink written out as they come (a big file's
// description can be far larger than the memory it should take).
class TTextOut {
 public:
  // With no sink every line stays in m_text until Text() is read; with a sink, m_text holds only
  // the lines not yet written.
  explicit TTextOut(std::FILE* sink = nullptr) : m_sink(sink) {}
  // Writes any remaining lines when the object goes out of scope; the result is dropped here, so
  // the Write functions call Flush themselves to learn it.
  ~TTextOut() { Flush(); }
  TTextOut(const TTextOut&) = delete;
  TTextOut& operator=(const TTextOut&) = delete;

  // Formats one line after depth * 2 spaces of indent; the format attribute lets the compiler
  // check the arguments against the format string.
  void Line(int depth, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    m_text.append(static_cast<size_t>(depth) * 2, ' ');
    va_list arguments;
    va_start(arguments, format);
    char buffer[512];
    // vsnprintf returns the length the full text would have, so a 600-character line yields 600
    // here although only 511 characters plus the terminator fit in the buffer.
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    // A negative length (formatting error) or an empty text appends nothing, but the indent and
    // the newline are still written.
    if (length > 0) {
      // Long lines are cut instead of read past the buffer: a length of 600 appends sizeof(buffer)
      // - 1 = 511 characters.
      m_text.append(buffer, static_cast<size_t>(length) < sizeof(buffer) ? static_cast<size_t>(length)
                                                                         : sizeof(buffer) - 1);
    }
    m_text += '\n';
    // Checked only after a whole line is added, so lines are never split across writes and each
    // write carries at least 64 KiB and at most one line more.
    if (m_sink != nullptr && m_text.size() >= kFlushBytes) Flush();
  }
  const std::string& Text() const { return m_text; }
  // False once a write to the sink failed.
  bool Flush() {
    if (m_sink != nullptr && !m_text.empty()) {
      // The && m_written keeps a failure sticky: after one short write every later Flush returns
      // false, even if the later writes succeed.
      m_written = std::fwrite(m_text.data(), 1, m_text.size(), m_sink) == m_text.size() && m_written;
      // Cleared even after a failed write, so a broken sink does not make the buffer grow without
      // bound.
      m_text.clear();
    }
    // Without a sink nothing is written and this stays true.
    return m_written;
  }

 private:
  static constexpr size_t kFlushBytes = 1 << 16;

  std::FILE* m_sink;
  std::string m_text;
  bool m_written = true;
};

// Names come from the file: shown quoted and cut, so a long one cannot
// swallow the line.
std::string Quoted(const std::string& name) {
  constexpr size_t kShown = 120;
  std::string quoted = "\"";
  // Copies at most 120 bytes; control bytes and DEL become '?', and bytes from 0x80 up are kept as
  // they are. A 130-byte name shows its first 120 bytes followed by "...".
  for (size_t i = 0; i < name.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    quoted += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
  }
  if (name.size() > kShown) {
    quoted += "...";
  }
  return quoted + "\"";
}

std::string Vec3Text(const TVec3& v) {
  char buffer[96];
  // %g keeps the text short: 1.0 prints as 1, 0.5 as 0.5.
  std::snprintf(buffer, sizeof(buffer), "(%g, %g, %g)", v.x, v.y, v.z);
  return buffer;
}

std::string Vec4Text(const TVec4& v) {
  char buffer[128];
  std::snprintf(buffer, sizeof(buffer), "(%g, %g, %g, %g)", v.x, v.y, v.z, v.w);
  return buffer;
}

std::string Mat4Text(const TMat4& m) {
  // The four rows as TMat4::Row gives them, joined with single spaces.
  return Vec4Text(m.Row(0)) + " " + Vec4Text(m.Row(1)) + " " + Vec4Text(m.Row(2)) + " " + Vec4Text(m.Row(3));
}

std::string ColorText(const RuZadidIzu::Color& color) {
  char buffer[16];
  // The colour message is first packed into one 32-bit value, then shown as eight hex digits.
  std::snprintf(buffer, sizeof(buffer), "%08X", PackedColorFromMessage(color));
  return buffer;
}

const char* VertexTypeText(int type) {
  switch (type) {
    case RuZadidIzu::VERTEX_POSITION_NORMAL_TEXCOORD: return "position, normal, texture";
    case RuZadidIzu::VERTEX_POSITION_COLOR_TEXCOORD: return "position, colour, texture";
    // Any other vertex type value, including values the enum does not name, lands here.
    default: return "no layout: the engine refuses it";
  }
}

void DescribeMaterial(TTextOut& out, int depth, const RuZadidIzu::Material& message) {
  out.Line(depth, "material: ambient %s, emissive %s, diffuse %s, specular %s, power %g",
           ColorText(message.ambient()).c_str(), ColorText(message.emissive()).c_str(),
           ColorText(message.diffuse()).c_str(), ColorText(message.specular()).c_str(), message.power());
}

void DescribeMeshBody(TTextOut& out, int depth, const RuZadidIzu::Mesh& mesh) {
  // Counts indices that point past the vertex array: a mesh with 8 vertices and indices 0 to 8 has
  // one out of range, and a mesh with no vertices has every index out of range.
  uint32_t outOfRange = 0;
  for (uint32_t index : mesh.indices()) {
    if (index >= static_cast<uint32_t>(mesh.vertices_size())) {
      ++outOfRange;
    }
  }
  // The primitive type is shown both as stored in the file and as MeshPrimitiveToRenderer maps it.
  out.Line(depth, "%d vertices, vertex type %d (%s), %d indices (%u out of range), primitive type %d "
                  "(renderer %u)",
           mesh.vertices_size(), mesh.vertex_type(), VertexTypeText(mesh.vertex_type()), mesh.indices_size(),
           outOfRange, mesh.primitive_type(), MeshPrimitiveToRenderer(static_cast<uint32_t>(mesh.primitive_type())));
}

void DescribeEffectChain(TTextOut& out, int depth, const RuZadidIzu::Effect& first) {
  int number = 1;
  // The parse bounds the nesting, so the chain is at most 64 long.
  for (const RuZadidIzu::Effect* effect = &first; effect != nullptr;
       effect = effect->has_next() ? &effect->next() : nullptr, ++number) {
    const TEffectMessageKind kind = EffectMessageKind(*effect);
    const char* className = EffectMessageClassName(kind);
    // Effects with no kind, or a basic effect alone, print one line and none of their settings.
    if (kind == TEffectMessageKind::kNone) {
      out.Line(depth, "effect %d: none (no settings)", number);
      continue;
    }
    if (kind == TEffectMessageKind::kRefusedBasic) {
      out.Line(depth, "effect %d: %s alone, refused by the engine", number, className);
      continue;
    }
    out.Line(depth, "effect %d: %s", number, className);
    // Every other kind shows the shared abstract settings, with enum fields converted to the
    // engine's values.
    const RuZadidIzu::AbstractEffect& settings = effect->abstract_effect();
    out.Line(depth + 1, "blend %d, cull %d, depth write %d, depth test %d, colour write %d",
             BlendModeFromMessage(settings.blend_mode()), CullModeFromMessage(settings.cull_mode()),
             settings.depth_write(), settings.depth_test(), settings.color_write());
    // The 3D and inking kinds share the basic texture settings and the lit settings; inking then
    // adds its ink line below.
    if (kind == TEffectMessageKind::k3d || kind == TEffectMessageKind::kInking) {
      const RuZadidIzu::BasicEffect& basic = effect->basic_effect();
      out.Line(depth + 1, "texture %s, filter %d, address %d, %d", Quoted(basic.texture_name()).c_str(),
               FilterModeFromMessage(basic.filter()), AddressModeFromMessage(basic.address_u()),
               AddressModeFromMessage(basic.address_v()));
      const RuZadidIzu::Effect3d& lit = effect->effect3d();
      out.Line(depth + 1, "shade %d, colour %s%s", ShadeModeFromMessage(lit.shade_mode()),
               ColorText(lit.color()).c_str(), lit.use_color() ? "" : " (not used)");
      DescribeMaterial(out, depth + 1, lit.material());
    }
    if (kind == TEffectMessageKind::kInking) {
      const RuZadidIzu::InkingEffect& ink = effect->inking_effect();
      out.Line(depth + 1, "ink colour %s, line width %g", ColorText(ink.ink_color()).c_str(), ink.line_width());
    }
    if (kind == TEffectMessageKind::kToonShading) {
      const RuZadidIzu::ToonShadingEffect& toon = effect->toon_shading_effect();
      out.Line(depth + 1, "texture %s, shading texture %s, colour %s%s", Quoted(toon.texture_name()).c_str(),
               Quoted(toon.shading_texture_name()).c_str(), ColorText(toon.color()).c_str(),
               toon.use_color() ? "" : " (not used)");
      DescribeMaterial(out, depth + 1, toon.material());
    }
  }
}

void DescribeSkeleton(TTextOut& out, int depth, const RuZadidIzu::Skeleton& skeleton) {
  out.Line(depth, "skeleton %s: %d bones", Quoted(skeleton.name()).c_str(), skeleton.bones_size());
  for (int i = 0; i < skeleton.bones_size(); ++i) {
    const RuZadidIzu::Skeleton::Bone& bone = skeleton.bones(i);
    // The parent index is printed as stored, without a check against the bone count.
    out.Line(depth + 1, "bone %d %s, node %s, parent %d, translation %s, rotation %s", i,
             Quoted(bone.name()).c_str(), Quoted(bone.node_id()).c_str(), bone.parent_index(),
             Vec3Text(Vec3FromMessage(bone.translation())).c_str(),
             Vec4Text(Vec4FromMessage(bone.rotation().value())).c_str());
  }
}

void DescribeAnimations(TTextOut& out, const RuZadidIzu::L3dFile& file) {
  out.Line(0, "animations: %d", file.animations_size());
  for (const RuZadidIzu::SkeletalAnimation& animation : file.animations()) {
    out.Line(1, "animation %s: duration %g s, %d channels", Quoted(animation.name()).c_str(),
             animation.duration(), animation.channels_size());
    for (const RuZadidIzu::SkeletalAnimation::AnimationChannel& channel : animation.channels()) {
      // The key count is taken from the rotations, then each of the three key lists is counted on
      // its own.
      out.Line(2, "channel %s: %d keys (%d rotations, %d translations, %d scales)",
               Quoted(channel.node_id()).c_str(), channel.rotations_size(), channel.rotations_size(),
               channel.translations_size(), channel.scales_size());
    }
  }
}

void DescribeCameras(TTextOut& out, const RuZadidIzu::L3dFile& file) {
  out.Line(0, "cameras: %d", file.cameras_size());
  for (const RuZadidIzu::Camera& camera : file.cameras()) {
    out.Line(1, "camera %s: transform %s", Quoted(camera.name()).c_str(),
             Mat4Text(Mat4FromMessage(camera.transform())).c_str());
  }
}

void DescribeMeshes(TTextOut& out, const RuZadidIzu::L3dFile& file) {
  out.Line(0, "meshes: %d", file.meshes_size());
  for (const RuZadidIzu::Mesh& mesh : file.meshes()) {
    out.Line(1, "mesh %s:", Quoted(mesh.name()).c_str());
    DescribeMeshBody(out, 2, mesh);
  }
}

void DescribeSkins(TTextOut& out, const RuZadidIzu::L3dFile& file) {
  out.Line(0, "skins: %d", file.skins_size());
  for (const RuZadidIzu::Skin& skin : file.skins()) {
    out.Line(1, "skin %s: mesh %s, %d bones, %d inverse bind matrices, %d influence records",
             Quoted(skin.name()).c_str(), Quoted(skin.mesh().name()).c_str(), skin.bone_names_size(),
             skin.inverse_bind_matrices_size(), skin.vertex_skin_data_size());
    DescribeMeshBody(out, 2, skin.mesh());
    for (int i = 0; i < skin.bone_names_size(); ++i) {
      // A bone past the end of the inverse bind matrix list prints "missing" instead of reading
      // out of range.
      const std::string inverse = i < skin.inverse_bind_matrices_size()
                                      ? Mat4Text(Mat4FromMessage(skin.inverse_bind_matrices(i)))
                                      : std::string("missing");
      out.Line(2, "bone %d %s: inverse bind %s", i, Quoted(skin.bone_names(i)).c_str(), inverse.c_str());
    }
    for (int v = 0; v < skin.vertex_skin_data_size(); ++v) {
      const RuZadidIzu::Skin::VertexSkinData& data = skin.vertex_skin_data(v);
      std::string influences;
      for (int k = 0; k < data.bone_indices_size(); ++k) {
        char buffer[48];
        // A bone index without a matching weight is shown with weight 0: bone indices {0, 1} with
        // weights {0.5} print "0:0.5 1:0" plus the note below.
        const float weight = k < data.weights_size() ? data.weights(k) : 0.0f;
        std::snprintf(buffer, sizeof(buffer), "%s%u:%g", k == 0 ? "" : " ", data.bone_indices(k), weight);
        influences += buffer;
      }
      if (data.bone_indices_size() != data.weights_size()) {
        influences += " (bone and weight counts differ)";
      }
      // A vertex with no bone indices prints "no influence".
      out.Line(2, "vertex %d: %s", v, influences.empty() ? "no influence" : influences.c_str());
    }
  }
}

void DescribeModels(TTextOut& out, const RuZadidIzu::L3dFile& file) {
  out.Line(0, "models: %d", file.models_size());
  for (const RuZadidIzu::Model& model : file.models()) {
    out.Line(1, "model %s: transform %s", Quoted(model.name()).c_str(),
             Mat4Text(Mat4FromMessage(model.transform())).c_str());
    // A model without a skeleton is still listed with its mesh entries, with a note in place of
    // the skeleton.
    if (model.has_skeleton()) {
      DescribeSkeleton(out, 2, model.skeleton());
    } else {
      out.Line(2, "no skeleton: the engine makes no model of it");
    }
    for (int i = 0; i < model.meshes_size(); ++i) {
      const RuZadidIzu::Model::MeshData& entry = model.meshes(i);
      out.Line(2, "entry %d: mesh %s, node %s, flag %d", i, Quoted(entry.mesh_name()).c_str(),
               Quoted(entry.node_id()).c_str(), entry.mesh_flag());
      if (entry.has_effect()) {
        DescribeEffectChain(out, 3, entry.effect());
      }
    }
  }
}

// How many skinned positions the pose shows per skin.
constexpr int kPosedVertices = 16;

// The model that draws the skin (a mesh entry of that name) and has a
// skeleton, or null.
const RuZadidIzu::Model* ModelDrawing(const RuZadidIzu::L3dFile& file, const std::string& meshName) {
  // Only models with a skeleton are searched, and the first match in file order wins, so a skin
  // drawn by two models is posed on the first one's skeleton.
  for (const RuZadidIzu::Model& model : file.models()) {
    if (!model.has_skeleton()) continue;
    for (const RuZadidIzu::Model::MeshData& entry : model.meshes()) {
      if (entry.mesh_name() == meshName) return &model;
    }
  }
  return nullptr;
}

void DescribePosedSkeleton(TTextOut& out, const TSkeleton& skeleton) {
  const std::vector<TBone>& bones = skeleton.GetBones();
  for (size_t i = 0; i < bones.size(); ++i) {
    out.Line(2, "bone %zu %s: %s", i, Quoted(bones[i].GetJointName().CStr()).c_str(),
             Mat4Text(bones[i].GetWorldMatrix()).c_str());
  }
}

void DescribeSkinnedPositions(TTextOut& out, TSkinMesh& skin, const TSkeleton& skeleton) {
  // The mesh is skinned with the posed skeleton before its vertices are read, so the positions
  // below are the posed ones.
  skin.Skin(skeleton);
  const int32_t count = skin.GetVertexCount();
  // At most kPosedVertices are printed: a 12-vertex skin shows all 12, a 100-vertex skin its first
  // 16.
  const int32_t shown = count < kPosedVertices ? count : kPosedVertices;
  out.Line(1, "skin %s on skeleton %s: first %d of %d positions", Quoted(skin.name.CStr()).c_str(),
           Quoted(skeleton.GetName().CStr()).c_str(), shown, count);
  const TMeshVertex* lit = skin.GetLitVertices();
  const TMeshColorVertex* colored = skin.GetColorVertices();
  for (int32_t i = 0; i < shown; ++i) {
    // The lit vertex array is read when the skin has one, otherwise the coloured vertex array.
    const TVec3 position = lit != nullptr ? TVec3(lit[i].x, lit[i].y, lit[i].z)
                                          : TVec3(colored[i].x, colored[i].y, colored[i].z);
    out.Line(2, "vertex %d: %s", i, Vec3Text(position).c_str());
  }
}

void DescribePose(TTextOut& out, const RuZadidIzu::L3dFile& file, float seconds) {
  // Every animation of the file plays from the start with weight 1 on one
  // stopped clock that reads the asked time.
  const std::shared_ptr<TClock> clock = TClock::Create();
  TZtLinkList<std::shared_ptr<TAnimationInstance>> instances;
  for (const RuZadidIzu::SkeletalAnimation& message : file.animations()) {
    // All instances share the one clock, so setting its time once below moves every animation.
    instances.PushBack(std::make_shared<TWeightedAnimationInstance>(CreateSkeletalAnimation("", message), clock));
  }
  // Rounds to the nearest millisecond: 1.2345 s gives 1234.5 + 0.5 = 1235 ms. Zero, negatives and
  // NaN fail the test and give 0.
  const uint32_t milliseconds = seconds > 0.0f ? static_cast<uint32_t>(seconds * 1000.0f + 0.5f) : 0u;
  clock->SetTime(milliseconds);
  // Prints the time actually used after rounding, so 1.2345 shows as 1.235.
  out.Line(0, "pose at %g s under %d animations", static_cast<double>(milliseconds) / 1000.0, file.animations_size());

  std::map<const RuZadidIzu::Model*, std::shared_ptr<TSkeleton>> posed;
  for (const RuZadidIzu::Model& model : file.models()) {
    if (!model.has_skeleton()) continue;
    // A skeleton that CreateSkeleton refuses is reported and kept out of the map, so skins drawn
    // by that model report that no model draws them.
    std::shared_ptr<TSkeleton> skeleton = CreateSkeleton("", model.skeleton());
    if (!skeleton) {
      out.Line(1, "skeleton %s of model %s is refused", Quoted(model.skeleton().name()).c_str(),
               Quoted(model.name()).c_str());
      continue;
    }
    // The pose is taken from the instances at the clock's time before the bone matrices are
    // updated from it.
    skeleton->UpdatePose(instances);
    skeleton->UpdateBoneMatrices();
    out.Line(1, "skeleton %s of model %s:", Quoted(model.skeleton().name()).c_str(), Quoted(model.name()).c_str());
    DescribePosedSkeleton(out, *skeleton);
    // Keyed by the message's address, so the pointer ModelDrawing returns can be looked up
    // directly.
    posed[&model] = skeleton;
  }
  for (const RuZadidIzu::Skin& message : file.skins()) {
    // The skin's own name is matched against mesh entry names; when no model matches, the null
    // pointer is never a key, so the lookup misses.
    const RuZadidIzu::Model* model = ModelDrawing(file, message.name());
    const auto skeleton = posed.find(model);
    std::shared_ptr<TSkinMesh> skin = TSkinMesh::Create("", message);
    // A skin that fails to build reports "refused" even when no model draws it.
    if (!skin || skeleton == posed.end()) {
      out.Line(1, "skin %s: %s", Quoted(message.name()).c_str(),
               skin ? "no model with a skeleton draws it" : "refused");
      continue;
    }
    DescribeSkinnedPositions(out, *skin, *skeleton->second);
  }
}

void DescribeFile(TTextOut& out, const RuZadidIzu::L3dFile& file) {
  DescribeAnimations(out, file);
  DescribeCameras(out, file);
  DescribeMeshes(out, file);
  DescribeSkins(out, file);
  DescribeModels(out, file);
}

}  // namespace

// Collects the whole text in memory; with no sink there is no write that can fail.
std::string DescribeL3dPose(const RuZadidIzu::L3dFile& file, float seconds) {
  TTextOut out;
  DescribePose(out, file, seconds);
  return out.Text();
}

std::string DescribeL3dFile(const RuZadidIzu::L3dFile& file) {
  TTextOut out;
  DescribeFile(out, file);
  return out.Text();
}

// Lines go to the sink in chunks while the pose is built; the final Flush writes the rest and
// reports whether any write failed.
bool WriteL3dPose(const RuZadidIzu::L3dFile& file, float seconds, std::FILE* sink) {
  TTextOut out(sink);
  DescribePose(out, file, seconds);
  return out.Flush();
}

bool WriteL3dFile(const RuZadidIzu::L3dFile& file, std::FILE* sink) {
  TTextOut out(sink);
  DescribeFile(out, file);
  return out.Flush();
}

}  // namespace RE50
