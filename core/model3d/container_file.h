#pragma once
#include <memory>

#include "core/assets/asset.h"
#include "core/base/engine_lists.h"
#include "core/base/engine_string.h"

namespace RE50 {

class TAnimation;
class TAssetManager;
class TCamera;
class TMesh;
class TModel;

// A 3D scene container (an ".l3d" model file or a COLLADA ".dae" file) whose
// parts (cameras, meshes, models, animations) are registered as assets under
// base name + "<" + part name + ">". The lists load the container first
// when it has not been loaded.
class TContainerFile : public TAsset {
 public:
  RE50_CLASS_IDENTITY(TContainerFile, TAsset)

  virtual TString GetFileName() const = 0;
  virtual TZtList<std::shared_ptr<TCamera>>& GetCameras() = 0;
  virtual TZtList<std::shared_ptr<TMesh>>& GetMeshes() = 0;
  virtual TZtList<std::shared_ptr<TModel>>& GetModels() = 0;
  virtual TZtList<std::shared_ptr<TAnimation>>& GetAnimations() = 0;

  // The first object of the list with the name; empty when none has it.
  virtual std::shared_ptr<TCamera> FindCamera(const TString& name);
  virtual std::shared_ptr<TMesh> FindMesh(const TString& name);
  virtual std::shared_ptr<TModel> FindModel(const TString& name);
  virtual std::shared_ptr<TAnimation> FindAnimation(const TString& name);
  // Cameras, then meshes, models and animations.
  virtual std::shared_ptr<TAsset> FindAny(const TString& name);
};

// Keeps the four lists and names the objects.
class TContainerFileImpl : public TContainerFile {
 public:
  RE50_CLASS_IDENTITY(TContainerFileImpl, TContainerFile)

  TZtList<std::shared_ptr<TCamera>>& GetCameras() override;
  TZtList<std::shared_ptr<TMesh>>& GetMeshes() override;
  TZtList<std::shared_ptr<TModel>>& GetModels() override;
  TZtList<std::shared_ptr<TAnimation>>& GetAnimations() override;

  // The file name without options ("?..."), sub-asset part ("<...") and
  // the ".dae" and ".l3d" extensions: "models/house.l3d?x" gives "models/house".
  TString GetBaseName() const;
  // Registers every object of the four lists under its file object name.
  void RegisterAssets();

 protected:
  void EnsureContainerLoaded();

  TZtLinkList<std::shared_ptr<TCamera>> m_cameras;
  TZtLinkList<std::shared_ptr<TMesh>> m_meshes;
  TZtLinkList<std::shared_ptr<TModel>> m_models;
  TZtLinkList<std::shared_ptr<TAnimation>> m_animations;
};

// An L3D file, read once: a file that fails (missing, short, malformed) stays
// failed and is not opened again.
class TL3dFile : public TContainerFileImpl {
 public:
  RE50_CLASS_IDENTITY(TL3dFile, TContainerFileImpl)

  explicit TL3dFile(const TString& fileName) : m_fileName(fileName) {}

  TString GetFileName() const override { return m_fileName; }
  // Makes animations, cameras, meshes, skins, then models (which look their
  // meshes up by name), each registered as it is made.
  bool Load() override;

 private:
  const TString m_fileName;
};

// The registered container of that name (loaded at once when loadNow asks),
// else a new one for names containing ".l3d" (in any case), else whatever
// the asset manager's generic load gives when it is a container. A name
// registered for another kind of asset gives no container.
std::shared_ptr<TContainerFile> LoadContainerFile(const TString& name, bool loadNow);

// The object name inside a sub-asset part: "<roof>" names "roof".
TString SubAssetObjectName(const TString& subAsset);

// The object a sub-asset part ("<name>") names in a container; empty when
// the asset is no container or has no such object.
std::shared_ptr<TAsset> FindContainerPart(const std::shared_ptr<TAsset>& container, const TString& subAsset);

// The "l3d" asset kind: names ending in ".l3d" load as L3D containers, and
// "file.l3d<object>" finds an object of the file.
void RegisterContainerAssetKinds(TAssetManager& manager);

}  // namespace RE50
