#pragma once
#include <memory>

#include "core/assets/asset.h"
#include "core/base/engine_string.h"
#include "core/base/math_types.h"

namespace RuZadidIzu {
class Camera;
}

namespace RE50 {

// A named transform from a model file. What the transform means (camera to
// world or a view matrix) is up to whoever reads it; it is kept and saved as
// given.
class TCamera : public TAsset {
 public:
  RE50_CLASS_IDENTITY(TCamera, TAsset)

  explicit TCamera(const TString& cameraName) : name(cameraName) { SetLoadState(kAssetLoaded); }

  virtual bool IsA(TClassId classId) const { return IsKindOf(classId); }
  bool Load() override = 0;
  virtual const TMat4& GetTransform() const = 0;
  virtual void SetTransform(const TMat4& transform) = 0;
  virtual void SaveTo(RuZadidIzu::Camera* message) const = 0;

  TString name;
};

class TCameraImpl : public TCamera {
 public:
  RE50_CLASS_IDENTITY(TCameraImpl, TCamera)

  explicit TCameraImpl(const TString& cameraName) : TCamera(cameraName) {}

  bool Load() override { return GetLoadState() == kAssetLoaded; }
  const TMat4& GetTransform() const override { return m_transform; }
  void SetTransform(const TMat4& transform) override { m_transform = transform; }
  void SaveTo(RuZadidIzu::Camera* message) const override;

 private:
  TMat4 m_transform;  // identity until set
};

// Not registered with the asset manager: the model file's camera list owns
// and finds cameras. An absent transform reads as all zeros.
std::shared_ptr<TCamera> CreateCamera(const TString& baseName, const RuZadidIzu::Camera& message);

}  // namespace RE50
