/*
 * Reads COLLADA visual scenes into models. Each visual scene is walked twice: first to find one
 * skeleton root shared by all its controllers, then to list its mesh instances, in depth-first
 * order, under the scene id in m_sceneInstances. Each scene element that instances a visual scene
 * then becomes one TSkinnedModel. Its meshes take their effects from FindMaterialEffect, which
 * reads the material libraries on first use, and its skeleton is built from the root node on
 * demand and cached in m_skeletons. A failing step makes the result false but never stops a walk.
 */
#include <tinyxml.h>

#include "core/model3d/collada/collada_importer.h"
#include "core/model3d/collada/collada_parsers.h"
#include "core/model3d/collada/collada_xml.h"
#include "core/model3d/model.h"
#include "core/model3d/skeleton.h"
#include "core/render/effect_3d.h"

// The node walks below recurse once per level of "node" nesting; the XML
// loader refuses documents nested deeper than kMaxXmlDepth, which bounds them.

namespace RE50 {

namespace {

// Every child is visited even after one fails, because visit stands left of &&; the result is
// false if any visit failed.
template <class Visit>
bool ForEachChild(const TiXmlElement& parent, const char* name, Visit visit) {
  bool result = true;
  for (const TiXmlElement* child = parent.FirstChildElement(name); child; child = child->NextSiblingElement(name)) {
    result = visit(*child) && result;
  }
  return result;
}

}  // namespace

bool TColladaImporter::ReadScenes() {
  // Every visual scene is walked, placing its meshes, before any model is made.
  bool result = ForEachChild(m_root, "library_visual_scenes", [this](const TiXmlElement& library) {
    return ForEachChild(library, "visual_scene", [this](const TiXmlElement& scene) { return ReadVisualScene(scene); });
  });
  for (const TiXmlElement* scene = m_root.FirstChildElement("scene"); scene;
       scene = scene->NextSiblingElement("scene")) {
    const TiXmlElement* instance = scene->FirstChildElement("instance_visual_scene");
    if (instance == nullptr) continue;
    const TString sceneId = ColladaReference(instance->Attribute("url"));
    const TInstanceList* records = FindSceneInstances(sceneId);
    // A scene naming an unknown visual scene, or one that placed no mesh, makes no model.
    if (records == nullptr || records->empty()) continue;
    TZtLinkList<TModel::TModelMeshData> meshList;
    TString skeletonId;
    std::shared_ptr<TSkeleton> skeleton;
    for (const TColladaMeshInstance& record : *records) {
      // A model poses one skeleton: instances bound to another are left out.
      if (skeletonId.NotEmpty() && record.skeleton.NotEmpty() && record.skeleton.Differs(skeletonId)) continue;
      if (record.skeleton.NotEmpty()) skeletonId = record.skeleton;
      TModel::TModelMeshData entry(record.mesh);
      std::shared_ptr<T3dEffect> effect;
      result = FindMaterialEffect(effect, record.material) && result;
      entry.effect = effect;
      entry.nodeId = record.node;
      meshList.PushBack(entry);
    }
    // Without any skeleton the model gets a null skeleton.
    if (skeletonId.NotEmpty()) result = FindSkeleton(skeleton, skeletonId) && result;
    models.PushBack(std::make_shared<TSkinnedModel>(sceneId, skeleton, meshList, TMat4()));
  }
  return result;
}

const TColladaImporter::TInstanceList* TColladaImporter::FindSceneInstances(const TString& sceneId) const {
  const auto found = m_sceneInstances.find(sceneId);
  return found == m_sceneInstances.end() ? nullptr : &found->second;
}

// All skeleton roots in the scene are merged before any node is placed, so every controller in one
// visual scene is bound to the same root.
bool TColladaImporter::ReadVisualScene(const TiXmlElement& visualScene) {
  TString skeletonId;
  bool result = ForEachChild(visualScene, "node", [&](const TiXmlElement& node) {
    return FindSkeletonRoot(node, skeletonId, visualScene);
  });
  const TString sceneId = ColladaAttribute(visualScene, "id");
  return ForEachChild(visualScene, "node",
                      [&](const TiXmlElement& node) { return ReadNode(node, sceneId, skeletonId); }) &&
         result;
}

bool TColladaImporter::FindSkeletonRoot(const TiXmlElement& node, TString& skeletonId,
                                        const TiXmlElement& visualScene) {
  bool result = ForEachChild(node, "instance_controller", [&](const TiXmlElement& instance) {
    return ForEachChild(instance, "skeleton", [&](const TiXmlElement& skeleton) {
      const TString root = ColladaReference(ColladaText(&skeleton));
      if (skeletonId.IsEmpty()) {
        skeletonId = root;
        return true;
      }
      // Widened to the deepest node holding both; roots that share no node
      // leave it as it was.
      TString common;
      // With root holding hips, hips holding spine, and root also holding arm, roots "spine" and
      // "arm" widen the id to "root".
      const bool found = FindCommonAncestor(visualScene, skeletonId, root, common);
      if (common.NotEmpty()) skeletonId = common;
      return found;
    });
  });
  return ForEachChild(node, "node", [&](const TiXmlElement& child) {
           return FindSkeletonRoot(child, skeletonId, visualScene);
         }) &&
         result;
}

// Equal ids are their own ancestor. Each top-level node is searched separately, so ids under
// different top-level nodes leave the result empty; the search stops after the first top-level
// node that holds both.
bool TColladaImporter::FindCommonAncestor(const TiXmlElement& visualScene, const TString& a, const TString& b,
                                          TString& result) {
  if (a.Equals(b)) {
    result = a;
    return true;
  }
  result = TString();
  bool success = true;
  for (const TiXmlElement* node = visualScene.FirstChildElement("node"); node;
       node = node->NextSiblingElement("node")) {
    bool foundA = false;
    bool foundB = false;
    success = SearchAncestor(*node, a, foundA, b, foundB, result) && success;
    if (foundA && foundB) break;
  }
  return success;
}

// foundA and foundB tell whether this subtree holds each id. Children stop being searched once
// both are found, and result is shared by all levels.
bool TColladaImporter::SearchAncestor(const TiXmlElement& node, const TString& a, bool& foundA, const TString& b,
                                      bool& foundB, TString& result) {
  const TString id = ColladaAttribute(node, "id");
  if (id.Equals(a)) foundA = true;
  if (id.Equals(b)) foundB = true;
  bool success = true;
  for (const TiXmlElement* child = node.FirstChildElement("node"); child && !(foundA && foundB);
       child = child->NextSiblingElement("node")) {
    bool childA = false;
    bool childB = false;
    success = SearchAncestor(*child, a, childA, b, childB, result) && success;
    foundA = foundA || childA;
    foundB = foundB || childB;
  }
  // Children answer first, so the deepest node holding both sets the result.
  if (foundA && foundB && result.IsEmpty()) result = id;
  return success;
}

// Controllers are bound to the scene's skeleton id, geometries to none. The scene's list is
// created even when nothing is placed.
bool TColladaImporter::ReadNode(const TiXmlElement& node, const TString& sceneId, const TString& skeletonId) {
  // Placed in depth-first document order, controllers before geometries.
  TInstanceList& list = m_sceneInstances[sceneId];
  const TString nodeId = ColladaAttribute(node, "id");
  bool result = ForEachChild(node, "instance_controller", [&](const TiXmlElement& instance) {
    return PlaceInstance(nodeId, instance, skeletonId, list);
  });
  result = ForEachChild(node, "instance_geometry", [&](const TiXmlElement& instance) {
             return PlaceInstance(nodeId, instance, TString(), list);
           }) &&
           result;
  return ForEachChild(node, "node",
                      [&](const TiXmlElement& child) { return ReadNode(child, sceneId, skeletonId); }) &&
         result;
}

// The lookup is chosen by skeletonId, not by element kind: a controller in a scene with no
// skeleton root is looked up as a geometry.
bool TColladaImporter::PlaceInstance(const TString& nodeId, const TiXmlElement& instance, const TString& skeletonId,
                                     TInstanceList& list) {
  const TString url = ColladaReference(instance.Attribute("url"));
  const size_t first = list.size();
  // A url that names nothing places nothing, and is no failure.
  if (skeletonId.NotEmpty()) {
    FindControllerInstances(list, url, skeletonId);
  } else {
    FindGeometryInstances(list, url);
  }
  const TiXmlElement* bind = instance.FirstChildElement("bind_material");
  const TiXmlElement* technique = bind ? bind->FirstChildElement("technique_common") : nullptr;
  // Only the records this call appended are stamped. A record's material starts as the mesh's
  // symbol and becomes the bound target when an instance_material matches; with no match the
  // symbol stays.
  for (size_t i = first; i < list.size(); ++i) {
    TColladaMeshInstance& record = list[i];
    record.node = nodeId;
    if (technique == nullptr) continue;
    for (const TiXmlElement* material = technique->FirstChildElement("instance_material"); material;
         material = material->NextSiblingElement("instance_material")) {
      if (ColladaAttribute(*material, "symbol").Equals(record.material)) {
        record.material = ColladaReference(material->Attribute("target"));
        break;
      }
    }
  }
  return true;
}

// A cached root returns at once, and a cached null returns false. The first node with the id, in
// document order, builds the skeleton. When no node has it, skeleton stays null, nothing is
// cached, and the result can still be true.
bool TColladaImporter::FindSkeleton(std::shared_ptr<TSkeleton>& skeleton, const TString& rootId) {
  const auto found = m_skeletons.find(rootId);
  if (found != m_skeletons.end()) {
    skeleton = found->second;
    return skeleton != nullptr;
  }
  bool result = true;
  for (const TiXmlElement* library = m_root.FirstChildElement("library_visual_scenes"); library && !skeleton;
       library = library->NextSiblingElement("library_visual_scenes")) {
    for (const TiXmlElement* scene = library->FirstChildElement("visual_scene"); scene && !skeleton;
         scene = scene->NextSiblingElement("visual_scene")) {
      for (const TiXmlElement* node = scene->FirstChildElement("node"); node && !skeleton;
           node = node->NextSiblingElement("node")) {
        result = BuildSkeletonFrom(skeleton, rootId, *node) && result;
      }
    }
  }
  return result;
}

bool TColladaImporter::BuildSkeletonFrom(std::shared_ptr<TSkeleton>& skeleton, const TString& rootId,
                                         const TiXmlElement& node) {
  if (ColladaAttribute(node, "id").Equals(rootId)) return BuildSkeleton(skeleton, node, rootId);
  bool result = true;
  for (const TiXmlElement* child = node.FirstChildElement("node"); child && !skeleton;
       child = child->NextSiblingElement("node")) {
    result = BuildSkeletonFrom(skeleton, rootId, *child) && result;
  }
  return result;
}

bool TColladaImporter::BuildSkeleton(std::shared_ptr<TSkeleton>& skeleton, const TiXmlElement& root,
                                     const TString& rootId) {
  std::vector<TBone> bones;
  const bool result = AddBone(bones, root, -1);
  // The skeleton takes the root bone's joint name, or an empty name when the root gave no bones.
  skeleton = std::make_shared<TSkeleton>(bones.empty() ? TString() : bones.front().GetJointName(), bones);
  m_skeletons[rootId] = skeleton;
  return result;
}

// Bones are added in pre-order, and each parent index points into bones, with -1 for the root:
// root, child, grandchild give -1, 0, 1. Only the first matrix child is read, with its translation
// scaled by m_unit; a node without one gets a default TMat4.
bool TColladaImporter::AddBone(std::vector<TBone>& bones, const TiXmlElement& node, int32_t parentIndex) {
  TMat4 bind;
  if (const TiXmlElement* matrix = node.FirstChildElement("matrix")) bind = ParseMatrix(ColladaText(matrix), m_unit);
  const TString id = ColladaAttribute(node, "id");
  // A node without id, and its whole subtree, gives no bones.
  if (id.IsEmpty()) return true;
  TString jointName = ColladaAttribute(node, "sid");
  // A node without sid still takes a slot, so the parent indices of its children stay right.
  if (jointName.IsEmpty()) jointName = "NOT_A_BONE";
  const int32_t index = static_cast<int32_t>(bones.size());
  bones.emplace_back(jointName, id, parentIndex, bind);
  return ForEachChild(node, "node", [&](const TiXmlElement& child) { return AddBone(bones, child, index); });
}

}  // namespace RE50
