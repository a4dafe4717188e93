/*
 * Builds skinned meshes from COLLADA skin controllers. FindControllerInstances serves instances
 * cached under a controller id, or reads the matching controller. ReadController takes each mesh
 * instance of the skin's source geometry. ReadSkin gathers the skin's sources, weight lists and
 * joint inputs into a TSkinInputs. BuildSkinMesh checks every index against its list and bakes the
 * unit and bind shape into the inverse binds. It then turns each position's influences into one
 * skin vertex, and registers and caches the skinned mesh.
 */
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/assets/asset_manager.h"
#include "core/log/log.h"
#include "core/model3d/collada/collada_importer.h"
#include "core/model3d/collada/collada_parsers.h"
#include "core/model3d/collada/collada_xml.h"
#include "core/model3d/mesh.h"
#include "core/model3d/skin_mesh.h"

namespace RE50 {

namespace {

// A slot holds 16 bits and 0xFFFF means "no bone", so a skin can name at
// most this many joints.
constexpr size_t kMaxSkinJoints = TSkinVertex::kNoBone;

// One joint's pull on a position: the weight read from the WEIGHT source and the joint index as a
// bone slot, where joint -1 has wrapped to 0xFFFF.
struct TInfluence {
  float weight;
  uint16_t slot;
};

// Heaviest first; of equal weights the larger slot first, so the bind-shape
// joint (0xFFFF) wins a tie.
bool Heavier(const TInfluence& a, const TInfluence& b) {
  return a.weight != b.weight ? a.weight > b.weight : a.slot > b.slot;
}

TString Text(int64_t value) { return TString(std::to_string(value).c_str()); }

void LogRefusedSkin(const TString& controllerId, const TString& why) {
  LogFormat("ERROR: Collada controller %s makes no skinned mesh: %s.", controllerId, why);
}

// The kept influences of one position as a skin vertex: at most four, by
// weight, renormalised. Weights that are not finite, or kept weights that sum
// to 0, give the default record, which leaves the vertex in its bind shape.
TSkinVertex SkinVertexOf(std::vector<TInfluence>& influences) {
  TSkinVertex vertex;
  for (const TInfluence& influence : influences) {
    // Checked before sorting, because a NaN weight would leave Heavier without the ordering
    // std::sort relies on. One bad weight anywhere rejects the whole position, even one that would
    // have been dropped.
    if (!std::isfinite(influence.weight)) return vertex;
  }
  std::sort(influences.begin(), influences.end(), Heavier);
  const size_t kept = std::min(influences.size(), static_cast<size_t>(TSkinVertex::kMaxInfluences));
  float sum = 0.0f;
  for (size_t i = 0; i < kept; ++i) sum += influences[i].weight;
  // Example: weights 0.6, 0.3, 0.2, 0.1 and 0.05 keep the first four, sum to 1.2, and store 0.5,
  // 0.25, 0.1667 and 0.0833. Kept weights that cancel to 0, or a sum that overflows, give the
  // bind-shape record.
  if (kept == 0 || sum == 0.0f || !std::isfinite(sum)) return vertex;
  for (size_t i = 0; i < kept; ++i) {
    vertex.slots[i] = influences[i].slot;
    vertex.weights[i] = influences[i].weight / sum;
  }
  return vertex;
}

}  // namespace

// Appends copies of a controller's skin instances, each with skeletonId set. On a cache miss, the
// first controller with that id is read, which fills the cache, and the cache is consulted again.
bool TColladaImporter::FindControllerInstances(TInstanceList& target, const TString& controllerId,
                                               const TString& skeletonId) {
  auto appendCopies = [&] {
    const auto found = m_controllerInstances.find(controllerId);
    if (found == m_controllerInstances.end()) return false;
    // Taken by value, so the cached record keeps its empty skeleton and one controller can serve
    // several skeletons.
    for (TColladaMeshInstance record : found->second) {
      record.skeleton = skeletonId;
      target.push_back(std::move(record));
    }
    return true;
  };
  if (appendCopies()) return true;
  for (const TiXmlElement* library = m_root.FirstChildElement("library_controllers"); library;
       library = library->NextSiblingElement("library_controllers")) {
    for (const TiXmlElement* controller = library->FirstChildElement("controller"); controller;
         controller = controller->NextSiblingElement("controller")) {
      if (ColladaAttribute(*controller, "id").Differs(controllerId)) continue;
      const bool read = ReadController(*controller);
      // True when any instance was appended even though reading reported a failure, or when the
      // read succeeded but built no skin.
      return appendCopies() || read;
    }
  }
  return false;
}

bool TColladaImporter::ReadController(const TiXmlElement& controller) {
  const TiXmlElement* skin = controller.FirstChildElement("skin");
  if (skin == nullptr) return false;
  TInstanceList records;
  // One skin is built for each mesh instance the source geometry gave.
  bool result = FindGeometryInstances(records, ColladaReference(skin->Attribute("source")));
  const TString controllerId = ColladaAttribute(controller, "id");
  // ReadSkin comes before the &&, so every instance is still tried after a failure.
  for (const TColladaMeshInstance& record : records) result = ReadSkin(controllerId, *skin, record) && result;
  return result;
}

bool TColladaImporter::ReadSkin(const TString& controllerId, const TiXmlElement& skin,
                                const TColladaMeshInstance& record) {
  bool result = true;
  // Sources read for an earlier mesh of the geometry are found again.
  for (const TiXmlElement* source = skin.FirstChildElement("source"); source;
       source = source->NextSiblingElement("source")) {
    result = m_sources.ReadSource(*source) && result;
  }
  TSkinInputs inputs;
  if (const TiXmlElement* bindShape = skin.FirstChildElement("bind_shape_matrix")) {
    inputs.bindShape = ParseMatrix(ColladaText(bindShape), m_unit);
  }
  const TiXmlElement* weights = skin.FirstChildElement("vertex_weights");
  if (weights == nullptr) {
    LogRefusedSkin(controllerId, "no \"vertex_weights\"");
    // A refused skin is logged but does not by itself make the result false.
    return result;
  }
  // An input's place among the inputs is its offset; the "offset"
  // attributes are not read.
  for (const TiXmlElement* input = weights->FirstChildElement("input"); input;
       input = input->NextSiblingElement("input"), ++inputs.inputCount) {
    const TString semantic = ColladaAttribute(*input, "semantic");
    if (semantic.Equals("JOINT")) inputs.jointPosition = inputs.inputCount;
    if (semantic.Equals("WEIGHT")) {
      inputs.weightPosition = inputs.inputCount;
      inputs.weights = m_sources.FindFloatAccessor(ColladaReference(input->Attribute("source")));
    }
  }
  const TiXmlElement* vcount = weights->FirstChildElement("vcount");
  const TiXmlElement* v = weights->FirstChildElement("v");
  if (vcount == nullptr || v == nullptr) {
    LogRefusedSkin(controllerId, "no \"vcount\" or \"v\" list");
    return result;
  }
  const int64_t count = ColladaIntAttribute(*weights, "count", 0);
  // The count sizes the vcount list before a value is read.
  if (!m_sources.ClaimValues(count, "vertex_weights")) return false;
  result = ParseIntList(inputs.v, ColladaText(v)) && result;
  result = ParseIntListCounted(inputs.vcount, ColladaText(vcount), static_cast<int32_t>(count)) && result;
  if (const TiXmlElement* joints = skin.FirstChildElement("joints")) {
    for (const TiXmlElement* input = joints->FirstChildElement("input"); input;
         input = input->NextSiblingElement("input")) {
      const TString semantic = ColladaAttribute(*input, "semantic");
      const TString source = ColladaReference(input->Attribute("source"));
      if (semantic.Equals("JOINT")) inputs.jointNames = m_sources.FindNameAccessor(source);
      if (semantic.Equals("INV_BIND_MATRIX")) inputs.inverseBinds = m_sources.FindFloatAccessor(source);
    }
  }
  // Joint names may be missing. The skin then has zero joints, and only joint -1 passes the range
  // check.
  if (inputs.inverseBinds != nullptr && inputs.weights != nullptr) {
    // Its result is not folded into result, so a refused mesh shows only in the log.
    BuildSkinMesh(controllerId, inputs, record);
  } else {
    LogRefusedSkin(controllerId, "no inverse bind matrices or no weights");
  }
  return result;
}

bool TColladaImporter::BuildSkinMesh(const TString& controllerId, const TSkinInputs& inputs,
                                     const TColladaMeshInstance& record) {
  // The mesh must be an engine mesh with a map from each position index to the vertices built from
  // it, since the weights are written through that map.
  const std::shared_ptr<TMeshImpl> source = std::dynamic_pointer_cast<TMeshImpl>(record.mesh);
  const TVertexOrigins* origins = FindVertexOrigins(record.mesh);
  if (!source || origins == nullptr) {
    LogRefusedSkin(controllerId, "its geometry made no mesh of its own");
    return false;
  }
  const size_t jointCount =
      inputs.jointNames ? static_cast<size_t>(std::max<int32_t>(inputs.jointNames->count, 0)) : 0;
  // Slot 0xFFFF is the no-bone mark, so joint indices must stay below it.
  if (jointCount > kMaxSkinJoints) {
    LogRefusedSkin(controllerId, "more joints than a bone slot can name");
    return false;
  }
  if (inputs.jointPosition < 0 || inputs.weightPosition < 0) {
    LogRefusedSkin(controllerId, "no JOINT or WEIGHT input");
    return false;
  }
  std::vector<TMat4> inverseBinds;
  // Scale 1 here, because the unit is applied to the bind pose below.
  if (!ReadAccessorMatrices(inverseBinds, *inputs.inverseBinds, 1.0f)) return false;
  if (inverseBinds.size() < jointCount) {
    LogRefusedSkin(controllerId, "fewer inverse bind matrices than joints");
    return false;
  }
  for (TMat4& matrix : inverseBinds) {
    if (m_unit != 1.0f) {
      // The bind pose's translation is in file units: scale it in the bone's
      // own frame, not the inverse's.
      TMat4 bind = matrix.Inverse();
      // Example: with a unit of 0.01, a bind translation of (100, 0, 0) becomes (1, 0, 0). Each
      // rows[i].w holds one translation component.
      bind.rows[0].w *= m_unit;
      bind.rows[1].w *= m_unit;
      bind.rows[2].w *= m_unit;
      matrix = bind.Inverse();
    }
    matrix = TMat4::Multiply(matrix, inputs.bindShape);
  }

  // Vertices that no position reaches keep the default record and stay in their bind shape.
  std::vector<TSkinVertex> skinVertices(static_cast<size_t>(source->GetVertexCount()));
  const int64_t n = inputs.inputCount;
  const int64_t listSize = static_cast<int64_t>(inputs.v.size());
  std::vector<TInfluence> influences;
  // Start of position p's entries in v; each position takes n * vcount[p] of them.
  int64_t k = 0;
  for (size_t p = 0; p < inputs.vcount.size(); ++p) {
    const int64_t c = inputs.vcount[p];
    // Bounding c by listSize first keeps n * c from overflowing. Example: n = 2, vcount 2, 1, and
    // six v entries: position 0 reads v[0..3] and position 1 reads v[4..5]. A further count of 1
    // would need v[6..7] and is refused.
    if (c < 0 || c > listSize || k + n * c > listSize) {
      LogRefusedSkin(controllerId, FormatValues("position %s has a bad vcount or runs past the \"v\" list",
                                                Text(static_cast<int64_t>(p))));
      return false;
    }
    // Positions no vertex uses are not weighed, but k still moves past their entries.
    const auto users = origins->find(static_cast<int32_t>(p));
    if (users != origins->end()) {
      influences.clear();
      for (int64_t j = 0; j < c; ++j) {
        const int32_t joint = inputs.v[static_cast<size_t>(k + j * n + inputs.jointPosition)];
        const int32_t weightIndex = inputs.v[static_cast<size_t>(k + j * n + inputs.weightPosition)];
        // Joint -1 is allowed. Any other joint must be below jointCount, and the weight index must
        // name an element of the weight accessor.
        if (joint < -1 || (joint >= 0 && static_cast<size_t>(joint) >= jointCount) ||
            !inputs.weights->HasElement(weightIndex)) {
          LogRefusedSkin(controllerId, FormatValues("position %s names joint %s or weight %s out of range",
                                                    Text(static_cast<int64_t>(p)), Text(joint), Text(weightIndex)));
          return false;
        }
        // -1, the bind shape itself, becomes the no-bone slot, which the
        // skin weighs through the bind shape.
        influences.push_back({inputs.weights->ValueAt(weightIndex, 0), static_cast<uint16_t>(joint)});
      }
      // One record per position, copied to every vertex built from it; vertex indices outside the
      // mesh are passed over.
      const TSkinVertex vertex = SkinVertexOf(influences);
      for (int32_t w : users->second) {
        if (w >= 0 && static_cast<size_t>(w) < skinVertices.size()) skinVertices[static_cast<size_t>(w)] = vertex;
      }
    }
    k += n * c;
  }

  std::vector<TString> jointNames(jointCount);
  for (size_t i = 0; i < jointCount; ++i) jointNames[i] = inputs.jointNames->NameAt(static_cast<int64_t>(i), 0);
  // Matrices past the joints name no joint any slot can reach.
  inverseBinds.resize(jointCount);
  const std::shared_ptr<TSkinMesh> skin =
      TSkinMesh::Make(controllerId, source, std::move(skinVertices), inverseBinds, jointNames, inputs.bindShape);
  if (!skin) return false;
  if (TAssetManager* manager = GetAssetManager()) manager->RegisterUnderFreeName(controllerId, skin, "_");
  // Cached with no skeleton; FindControllerInstances sets the skeleton on its copies.
  m_controllerInstances[controllerId].push_back(TColladaMeshInstance{skin, record.material, TString(), TString()});
  meshes.PushBack(skin);
  return true;
}

}  // namespace RE50
