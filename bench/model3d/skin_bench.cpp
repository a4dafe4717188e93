// CPU skinning and pose blending.
//
// Skin: 20,000 lit vertices, four influences each over 60 bones, through
// TSkinMesh::Skin (binding to the skeleton included), against a plain loop
// that does the same arithmetic (60 skinning and normal matrices, then per
// vertex four weighted points and normals) on flat float arrays. Pose: a
// 60-bone skeleton blended from 2 weighted instances of 60-channel
// animations, then its world matrices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/model3d/bone_matrix.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skeleton.h"
#include "core/model3d/skin_mesh.h"
#include "core/tasks/clock.h"

namespace {

using namespace RE50;

constexpr int kVertices = 20000;
constexpr int kBones = 60;
constexpr int kKeys = 30;

// Bones are named joint<i> and their nodes node<i>: the skin binds by the joint names, the
// animation channels by the node names.
TString Name(const char* prefix, int i) { return TString::Format("%s%d", prefix, i); }

// A chain of bones, each turned a little about z and one unit up from its parent.
std::shared_ptr<TSkeleton> MakeSkeleton() {
  std::vector<TBone> bones;
  for (int i = 0; i < kBones; ++i) {
    // half is the quaternion's half-angle, so bone i turns 0.02 x i rad about z from its parent
    // (bone 59: 1.18 rad); parent i - 1 gives bone 0 the parent -1 and chains the rest.
    const float half = 0.01f * static_cast<float>(i);
    bones.emplace_back(Name("joint", i), Name("node", i), i - 1,
                       BoneMatrix(TVec4(0, 0, std::sin(half), std::cos(half)), TVec3(0, 1, 0)));
  }
  return TSkeleton::Make("bench", bones);
}

struct SkinScene {
  SkinScene() {
    skeleton = MakeSkeleton();
    std::vector<TMeshVertex> vertices(kVertices);
    std::vector<TSkinVertex> influences(kVertices);
    for (int v = 0; v < kVertices; ++v) {
      const float f = static_cast<float>(v);
      // Vertices wind round a unit circle in x and z while rising 0.003 per vertex, so the last
      // sits near y = 60; normals point outward in x and z, and the last two fields are zero.
      vertices[v] = TMeshVertex{std::sin(f), f * 0.003f, std::cos(f), std::sin(f), 0.0f, std::cos(f), 0, 0};
      for (int k = 0; k < TSkinVertex::kMaxInfluences; ++k) {
        // Four bones per vertex, 13 apart and shifting every 7 vertices: vertex 0 uses 0, 13, 26,
        // 39 and vertex 700 uses 40, 53, 6, 19; the weights 0.4 + 3 x 0.2 sum to 1 and none is
        // zero.
        influences[v].slots[k] = static_cast<uint16_t>((v / 7 + k * 13) % kBones);
        influences[v].weights[k] = k == 0 ? 0.4f : 0.2f;
      }
    }
    std::vector<uint32_t> indices;
    // 20,000 is not a multiple of three, so this builds 6,666 triangles and the last two vertices
    // are skinned but in no triangle.
    for (uint32_t i = 0; i + 2 < static_cast<uint32_t>(kVertices); i += 3) indices.insert(indices.end(), {i, i + 1, i + 2});
    std::vector<TMat4> inverseBinds(kBones);
    std::vector<TString> names;
    for (int b = 0; b < kBones; ++b) {
      // The inverse binds are taken from the world matrices before the pose below changes them, so
      // world x inverse bind differs from identity only by that pose.
      inverseBinds[b] = skeleton->GetBones()[b].GetWorldMatrix().Inverse();
      names.push_back(Name("joint", b));
    }
    // A pose away from the bind pose, so the matrices are not identities.
    for (TBone& bone : skeleton->GetBones()) bone.SetPose(TVec4(0, 0.1f, 0, 0.995f), TVec3(0, 1, 0), TVec3(1, 1, 1));
    // This must follow SetPose so the world matrices both skinning benchmarks read reflect the new
    // pose.
    skeleton->UpdateBoneMatrices();
    inner = TMeshImpl::Make("bench", vertices, indices, 4);
    skin = TSkinMesh::Make("bench", inner, influences, inverseBinds, names);

    // The same data as flat arrays for the plain loop.
    for (const TMeshVertex& vertex : vertices) {
      positions.insert(positions.end(), {vertex.x, vertex.y, vertex.z});
      normals.insert(normals.end(), {vertex.nx, vertex.ny, vertex.nz});
    }
    for (const TSkinVertex& vertex : influences) {
      // The flat copy takes four influences a vertex, matching the v x 4 indexing of the plain
      // loop.
      for (int k = 0; k < 4; ++k) {
        slots.push_back(vertex.slots[k]);
        weights.push_back(vertex.weights[k]);
      }
    }
    for (const TMat4& matrix : inverseBinds) inverseBindFlat.push_back(matrix);
    outPositions.resize(positions.size());
    outNormals.resize(normals.size());
  }

  std::shared_ptr<TSkeleton> skeleton;
  std::shared_ptr<TMeshImpl> inner;
  std::shared_ptr<TSkinMesh> skin;
  std::vector<float> positions, normals, weights, outPositions, outNormals;
  std::vector<uint16_t> slots;
  std::vector<TMat4> inverseBindFlat;
};

SkinScene& Scene() {
  static SkinScene scene;
  return scene;
}

void BM_SkinMesh(benchmark::State& state) {
  SkinScene& scene = Scene();
  for (auto _ : state) {
    // Skin runs the whole path each iteration, binding to the skeleton included, and its lit
    // vertices are kept live for the optimiser.
    scene.skin->Skin(*scene.skeleton);
    benchmark::DoNotOptimize(scene.skin->GetLitVertices());
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinMesh)->Unit(benchmark::kMicrosecond);

// Rows 0 to 2 of a 16-float row-major matrix applied to (p, 1); the fourth row is never read.
inline void Transform3x4(const float* m, const float* p, float* out) {
  out[0] = m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3];
  out[1] = m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7];
  out[2] = m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11];
}

void BM_PlainSkinLoop(benchmark::State& state) {
  SkinScene& scene = Scene();
  std::vector<float> skinning(kBones * 16);
  std::vector<float> normal(kBones * 16);
  for (auto _ : state) {
    for (int b = 0; b < kBones; ++b) {
      // Once per bone a frame: skinning matrix = world x inverse bind, normal matrix = its inverse
      // transpose, both flattened to 16 floats for the vertex loop.
      const TMat4 s = TMat4::Multiply(scene.skeleton->GetBones()[b].GetWorldMatrix(), scene.inverseBindFlat[b]);
      const TMat4 n = s.Inverse().Transposed();
      std::memcpy(&skinning[b * 16], &s.rows[0].x, 16 * sizeof(float));
      std::memcpy(&normal[b * 16], &n.rows[0].x, 16 * sizeof(float));
    }
    for (int v = 0; v < kVertices; ++v) {
      const float* p = &scene.positions[v * 3];
      const float* nIn = &scene.normals[v * 3];
      float pos[3] = {0, 0, 0};
      float nrm[3] = {0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        const float w = scene.weights[v * 4 + k];
        // Influences are read until the first zero weight, so used slots must come first; here all
        // four weights are nonzero.
        if (w == 0.0f) break;
        const int b = scene.slots[v * 4 + k];
        float t[3];
        Transform3x4(&skinning[b * 16], p, t);
        pos[0] += t[0] * w;
        pos[1] += t[1] * w;
        pos[2] += t[2] * w;
        Transform3x4(&normal[b * 16], nIn, t);
        // Each bone's normal is normalised before weighting and the sum again after; a zero length
        // is left as is rather than divided by.
        const float length = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        if (length != 0.0f) {
          t[0] /= length;
          t[1] /= length;
          t[2] /= length;
        }
        nrm[0] += t[0] * w;
        nrm[1] += t[1] * w;
        nrm[2] += t[2] * w;
      }
      const float length = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
      if (length != 0.0f) {
        nrm[0] /= length;
        nrm[1] /= length;
        nrm[2] /= length;
      }
      std::memcpy(&scene.outPositions[v * 3], pos, sizeof(pos));
      std::memcpy(&scene.outNormals[v * 3], nrm, sizeof(nrm));
    }
    benchmark::DoNotOptimize(scene.outPositions.data());
    benchmark::DoNotOptimize(scene.outNormals.data());
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_PlainSkinLoop)->Unit(benchmark::kMicrosecond);

// Each of the 60 channels targets node<i> with 30 keys: a turn about y with half-angle 0.02 x key
// + phase, the one-unit-up offset the skeleton uses, and scale 1.
std::shared_ptr<TSkeletalAnimation> MakeAnimation(const char* name, float phase) {
  std::vector<TAnimationChannel> channels;
  for (int b = 0; b < kBones; ++b) {
    TAnimationChannel channel(Name("node", b));
    for (int key = 0; key < kKeys; ++key) {
      const float half = 0.02f * static_cast<float>(key) + phase;
      channel.rotations.emplace_back(0, std::sin(half), 0, std::cos(half));
      channel.translations.emplace_back(0, 1, 0);
      channel.scales.emplace_back(1, 1, 1);
    }
    channels.push_back(channel);
  }
  return std::make_shared<TSkeletalAnimation>(name, channels, 1.0f);
}

void BM_PoseUpdate60Bones2Instances(benchmark::State& state) {
  std::shared_ptr<TSkeleton> skeleton = MakeSkeleton();
  const std::shared_ptr<TClock> clock = TClock::Create();
  TZtLinkList<std::shared_ptr<TAnimationInstance>> instances;
  // Weights 0.7 and 0.3 sum to 1, and both instances read the same clock, so they advance
  // together.
  instances.PushBack(std::make_shared<TWeightedAnimationInstance>(MakeAnimation("walk", 0.0f), clock, 0.7f));
  instances.PushBack(std::make_shared<TWeightedAnimationInstance>(MakeAnimation("wave", 0.5f), clock, 0.3f));
  uint32_t time = 0;
  for (auto _ : state) {
    clock->SetTime(time);
    time = (time + 16) % 1000;
    // UpdatePose blends the instances into the bones' pose; UpdateBoneMatrices then rebuilds the
    // 60 world matrices, and its result is kept live.
    skeleton->UpdatePose(instances);
    benchmark::DoNotOptimize(skeleton->UpdateBoneMatrices());
  }
  state.SetItemsProcessed(state.iterations() * kBones);
}
BENCHMARK(BM_PoseUpdate60Bones2Instances)->Unit(benchmark::kMicrosecond);

}  // namespace
