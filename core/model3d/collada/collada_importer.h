#pragma once
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "core/base/engine_lists.h"
#include "core/base/engine_string.h"
#include "core/model3d/collada/collada_sources.h"

class TiXmlElement;

namespace RE50 {

class TAnimation;
class TCamera;
class T3dEffect;
class TMesh;
class TModel;
class TSkeleton;
class TTexture;
struct TAnimationChannel;
class TBone;

// One mesh placed by the file: a primitive element's mesh with its material
// (first the element's symbol, later the bound material id), the skeleton
// root of a skinned instance and the scene node that holds it.
struct TColladaMeshInstance {
  std::shared_ptr<TMesh> mesh;
  TString material;
  TString skeleton;
  TString node;
};

// Sampling of a COLLADA sampler2D: -1 is "no value".
struct TColladaSampler {
  std::shared_ptr<TTexture> texture;
  int32_t filter = -1;
  int32_t addressU = -1;
  int32_t addressV = -1;
};

// Texture filter of a sampler's "magfilter" text and address mode of a
// "wrap_s"/"wrap_t" text; unknown or absent texts give linear and wrap.
int32_t ColladaFilterSetting(const TString& text);
int32_t ColladaAddressSetting(const TString& text);

// The texture name of an image's "init_from" path: the folder, "/" and the
// path's file name (after its last "/" or backslash).
TString ColladaTextureName(const TString& folder, const char* initFrom);

// Turns a parsed COLLADA document into engine objects. Lives only while one
// file is imported; the objects it builds are shared with the container.
class TColladaImporter {
 public:
  using TInstanceList = std::vector<TColladaMeshInstance>;
  // A mesh's COLLADA position index to the mesh vertices built from it.
  using TVertexOrigins = std::map<int32_t, std::vector<int32_t>>;

  // Runs the whole import. An empty texture folder gives the base name's
  // folder + "textures". documentBytes is the size of the file the root came
  // from: no count read from it may ask for more values than it could hold.
  TColladaImporter(const TString& baseName, const TiXmlElement& root, const TString& textureFolder,
                   int64_t documentBytes);

  bool Succeeded() const { return m_success; }
  // One line for each element of the file that the import does not read
  // and so leaves out (a polygon list), as it was logged.
  const std::vector<TString>& Skipped() const { return m_skipped; }
  const TString& TextureFolder() const { return m_textureFolder; }
  float Unit() const { return m_unit; }

  TZtLinkList<std::shared_ptr<TCamera>> cameras;
  TZtLinkList<std::shared_ptr<TMesh>> meshes;
  TZtLinkList<std::shared_ptr<TAnimation>> animations;
  TZtLinkList<std::shared_ptr<TModel>> models;

  // Stages of the import.
  bool ReadGeometries();
  bool ReadScenes();
  bool ReadAnimationLibraries();

  // Geometry.
  bool ReadGeometry(const TiXmlElement& geometry);
  bool ReadMesh(const TString& id, const TiXmlElement& mesh);
  const TColladaFloatAccessor* FindPositions(const TiXmlElement& mesh) const;
  // Logs and notes each primitive element of the mesh that is not read.
  void NoteUnreadPrimitives(const TString& id, const TiXmlElement& mesh);
  void NoteValuesPastTheStrip(const TString& id, const TiXmlElement& element, int32_t primitive, int64_t values);
  bool ReadPrimitives(const TString& id, const TColladaFloatAccessor* positions, const TiXmlElement& element,
                      int32_t primitive);
  // Appends copies of the geometry's instance records; false when the id
  // names no geometry read.
  bool FindGeometryInstances(TInstanceList& target, const TString& geometryId) const;
  const TVertexOrigins* FindVertexOrigins(const std::shared_ptr<TMesh>& mesh) const;

  // Materials: the effect of a material id (empty when none); reads the
  // image, effect and material libraries on the first call.
  bool FindMaterialEffect(std::shared_ptr<T3dEffect>& effect, const TString& materialId);
  bool ReadImageLibraries();
  bool ReadEffectLibraries();
  bool ReadMaterialLibraries();
  bool ReadImages(const TiXmlElement& element);
  bool ReadImage(const TiXmlElement& image);
  bool ReadEffect(const TiXmlElement& effect);
  bool ReadSurfaces(const TiXmlElement& profile);
  bool ReadSamplers(const TiXmlElement& profile);
  bool ReadTechnique(const TiXmlElement& profile, const TString& effectId);
  bool ReadShading(const TiXmlElement& shading, T3dEffect& effect);
  bool ReadMaterial(const TiXmlElement& material);
  // The texture an image or surface id names, empty when none.
  std::shared_ptr<TTexture> FindImage(const TString& id) const;

  // Skin controllers, read when a scene first places them.
  bool FindControllerInstances(TInstanceList& target, const TString& controllerId, const TString& skeletonId);
  bool ReadController(const TiXmlElement& controller);
  bool ReadSkin(const TString& controllerId, const TiXmlElement& skin, const TColladaMeshInstance& record);

  // Animations: one skeletal animation named "animation" per library.
  bool ReadAnimationLibrary(const TiXmlElement& library);
  bool ReadAnimation(const TiXmlElement& animation, std::vector<TAnimationChannel>& channels, float& duration);

  // Scenes, nodes and skeletons.
  bool ReadVisualScene(const TiXmlElement& visualScene);
  bool FindSkeletonRoot(const TiXmlElement& node, TString& skeletonId, const TiXmlElement& visualScene);
  bool FindCommonAncestor(const TiXmlElement& visualScene, const TString& a, const TString& b, TString& result);
  bool SearchAncestor(const TiXmlElement& node, const TString& a, bool& foundA, const TString& b, bool& foundB,
                      TString& result);
  bool ReadNode(const TiXmlElement& node, const TString& sceneId, const TString& skeletonId);
  bool PlaceInstance(const TString& nodeId, const TiXmlElement& instance, const TString& skeletonId,
                     TInstanceList& list);
  // The skeleton built from the node of the root id (kept for later calls);
  // false when the id names no node.
  bool FindSkeleton(std::shared_ptr<TSkeleton>& skeleton, const TString& rootId);
  bool BuildSkeletonFrom(std::shared_ptr<TSkeleton>& skeleton, const TString& rootId, const TiXmlElement& node);
  bool BuildSkeleton(std::shared_ptr<TSkeleton>& skeleton, const TiXmlElement& root, const TString& rootId);
  bool AddBone(std::vector<TBone>& bones, const TiXmlElement& node, int32_t parentIndex);

  // The records a visual scene placed, null when it placed none.
  const TInstanceList* FindSceneInstances(const TString& sceneId) const;

  TColladaSources& Sources() { return m_sources; }

 private:
  // The inputs of one primitive element.
  struct TInput {
    const TColladaFloatAccessor* accessor = nullptr;
    int32_t offset = -1;
  };
  struct TInputSet {
    TInput positions;
    std::map<int64_t, TInput> texCoords;  // by set number
    TInput normals;
    TInput colors;
    int32_t count = 0;  // index values per vertex
  };
  static constexpr int32_t kAbsent = std::numeric_limits<int32_t>::min();

  bool BuildMesh(const TString& name, const TString& material, const TInputSet& inputs,
                 const std::vector<int32_t>& indices, int32_t primitive);
  // Reads the three libraries once.
  void ReadMaterialLibrariesOnce();

  // What a skin's "vertex_weights" and "joints" give the skinned mesh.
  struct TSkinInputs {
    TMat4 bindShape;
    const TColladaNameAccessor* jointNames = nullptr;
    const TColladaFloatAccessor* inverseBinds = nullptr;
    const TColladaFloatAccessor* weights = nullptr;
    std::vector<int32_t> v;
    std::vector<int32_t> vcount;
    int32_t inputCount = 0;
    int32_t jointPosition = -1;
    int32_t weightPosition = -1;
  };
  bool BuildSkinMesh(const TString& controllerId, const TSkinInputs& inputs, const TColladaMeshInstance& record);

  bool m_success = true;
  std::vector<TString> m_skipped;
  TColladaSources m_sources;
  TString m_baseName;
  TString m_textureFolder;
  float m_unit = 1.0f;
  const TiXmlElement& m_root;
  std::map<TString, std::shared_ptr<TTexture>> m_images;
  std::map<TString, std::shared_ptr<T3dEffect>> m_effects;
  std::map<std::shared_ptr<TMesh>, TVertexOrigins> m_vertexOrigins;
  std::map<TString, TInstanceList> m_sceneInstances;
  std::map<TString, TInstanceList> m_geometryInstances;
  std::map<TString, TInstanceList> m_controllerInstances;
  std::map<TString, TColladaSampler> m_samplers;
  std::map<TString, std::shared_ptr<TSkeleton>> m_skeletons;
  bool m_librariesRead = false;
};

}  // namespace RE50
