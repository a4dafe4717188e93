// Damaged COLLADA files: a seeded loop over the sample box and rig that changes
// numbers (to huge, negative, out-of-range and malformed values), cuts and
// repeats pieces and flips bytes. Every import must answer; under the
// sanitizers this is where a crash, an overread or a runaway allocation shows.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "core/model3d/model.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skin_mesh.h"
#include "core/tasks/clock.h"
#include "tests/model3d/collada_fixture.h"
#include "tests/model3d/geometry_fixture.h"
#include "tools/dae2l3d/dae_sample.h"

namespace RE50 {
namespace {

class TColladaMutator {
 public:
  explicit TColladaMutator(uint32_t seed) : m_random(seed) {}

  std::string Mutate(std::string text) {
    const size_t changes = 1 + Below(3);
    for (size_t i = 0; i < changes && !text.empty(); ++i) text = MutateOnce(std::move(text));
    return text;
  }

 private:
  std::string MutateOnce(std::string text) {
    static const char* const kNumbers[] = {"-1", "0", "7", "65536", "2147483647", "-2147483648",
                                           "99999999999", "1e39", "nan", "x", ""};
    switch (Below(5)) {
      case 0: {  // a number (attribute or list value) replaced
        const size_t at = FindDigit(text);
        if (at == std::string::npos) return text;
        size_t end = at;
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
        return text.replace(at, end - at, kNumbers[Below(std::size(kNumbers))]);
      }
      case 1: {  // a piece cut out
        const size_t at = Below(text.size());
        return text.erase(at, 1 + Below(40));
      }
      case 2: {  // a piece repeated
        const size_t at = Below(text.size());
        const std::string piece = text.substr(at, 1 + Below(200));
        return text.insert(at, piece);
      }
      case 3: {  // a byte flipped
        text[Below(text.size())] ^= static_cast<char>(1 + Below(255));
        return text;
      }
      default: {  // an id or reference lost its text
        const size_t at = text.find('#', Below(text.size()));
        if (at == std::string::npos) return text;
        return text.erase(at, 1 + Below(8));
      }
    }
  }

  size_t FindDigit(const std::string& text) {
    const size_t start = Below(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      const size_t at = (start + i) % text.size();
      if (std::isdigit(static_cast<unsigned char>(text[at]))) return at;
    }
    return std::string::npos;
  }
  size_t Below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_random); }

  std::mt19937 m_random;
};

TEST_F(GeometryTest, MutatedBoxesImportWithoutHarm) {
  const std::string box = SampleBoxDae();
  TColladaMutator mutator(20261214);
  int imported = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string text = mutator.Mutate(box);
    TiXmlDocument probe;
    probe.Parse(text.c_str());
    if (probe.Error() || probe.RootElement() == nullptr) continue;
    TColladaImport import(text);
    for (const char* material : {"WoodMat", "MetalMat"}) import.Effect(material);
    for (const auto& mesh : import.Meshes()) {
      ASSERT_LE(mesh->GetVertexCount(), 65536);
      const uint16_t* indices = mesh->GetIndices();
      for (int32_t i = 0; i < mesh->GetIndexCount(); ++i) ASSERT_LT(indices[i], mesh->GetVertexCount());
    }
    ++imported;
  }
  // Most mutations leave well-formed XML, so the importer itself was exercised.
  EXPECT_GT(imported, 1000);
}

// A mutated rig: every skin's slots name its bones (or none) with finite
// weights, and every model poses under every animation and skins its meshes.
TEST_F(GeometryTest, MutatedRigsImportWithoutHarm) {
  TSampleRigShape shape;
  shape.segments = 4;
  shape.rings = 3;
  shape.bones = 3;
  shape.influences = 4;
  const std::string rig = SampleRigDae(shape);
  TColladaMutator mutator(20261215);
  int modelsPosed = 0;
  for (int round = 0; round < 1500; ++round) {
    const std::string text = mutator.Mutate(rig);
    TiXmlDocument probe;
    probe.Parse(text.c_str());
    if (probe.Error() || probe.RootElement() == nullptr) continue;
    TColladaImport import(text);
    ForEachItem(import.importer->meshes, [&](const std::shared_ptr<TMesh>& mesh) {
      auto skin = std::dynamic_pointer_cast<TSkinMesh>(mesh);
      for (const TSkinVertex& vertex : skin ? skin->GetSkinVertices() : std::vector<TSkinVertex>()) {
        for (int k = 0; k < TSkinVertex::kMaxInfluences; ++k) {
          EXPECT_TRUE(vertex.slots[k] == TSkinVertex::kNoBone || vertex.slots[k] < skin->GetSkinBones().size());
          EXPECT_TRUE(std::isfinite(vertex.weights[k]));
        }
      }
    });
    const std::shared_ptr<TClock> clock = TClock::Create();
    clock->SetTime(400);
    TZtLinkList<std::shared_ptr<TAnimationInstance>> instances;
    ForEachItem(import.importer->animations, [&](const std::shared_ptr<TAnimation>& animation) {
      instances.PushBack(std::make_shared<TWeightedAnimationInstance>(animation, clock));
    });
    ForEachItem(import.importer->models, [&](const std::shared_ptr<TModel>& model) {
      auto skinned = std::static_pointer_cast<TSkinnedModel>(model);
      if (!skinned->GetSkeleton()) return;
      TSkeleton skeleton(*skinned->GetSkeleton());
      skeleton.UpdatePose(instances);
      skeleton.UpdateBoneMatrices();
      ForEachItem(skinned->GetMeshList(), [&](const TModel::TModelMeshData& entry) {
        if (auto skin = std::dynamic_pointer_cast<TSkinMesh>(entry.mesh)) skin->Skin(skeleton);
      });
      ++modelsPosed;
    });
  }
  // Most mutations leave a model to pose, so skinning was exercised.
  EXPECT_GT(modelsPosed, 300);
}

}  // namespace
}  // namespace RE50
