#pragma once
#include <memory>

#include "core/assets/asset.h"
#include "core/base/engine_string.h"

namespace RE50 {

// A 3D scene container (an ".l3d" model file or a COLLADA ".dae" file) whose
// parts (cameras, meshes, models, animations) are registered as assets under
// base name + "<" + part name + ">".
class TContainerFile : public TAsset {
 public:
  static const char* ClassId() { return "TContainerFile"; }
  const char* GetClassName() const override { return "TContainerFile"; }
  bool IsKindOf(TClassId classId) const override {
    return classId == &TContainerFile::ClassId || TAsset::IsKindOf(classId);
  }

  // The camera, mesh, model or animation named by a sub-asset part ("<" to
  // the options), searched in that order; empty when there is none. No
  // container reads its parts yet, so every search answers empty.
  virtual std::shared_ptr<TAsset> FindAny(const TString& subAsset);
};

// The registered container of that name, else a new container for names
// containing ".l3d" or ".dae". The model readers do not exist yet, so this
// answers empty for every name that is not registered.
std::shared_ptr<TContainerFile> LoadContainerFile(const TString& nameWithOptions, int flag);

}  // namespace RE50
