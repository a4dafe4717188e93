#include "core/model3d/container_file.h"

#include "core/assets/asset_manager.h"

namespace RE50 {

std::shared_ptr<TAsset> TContainerFile::FindAny(const TString&) {
  return nullptr;
}

std::shared_ptr<TContainerFile> LoadContainerFile(const TString& nameWithOptions, int) {
  TAssetManager* manager = GetAssetManager();
  if (manager == nullptr) {
    return nullptr;
  }
  std::shared_ptr<TAsset> found = manager->FindAsset(nameWithOptions);
  if (found && found->IsKindOf(&TContainerFile::ClassId)) {
    return std::static_pointer_cast<TContainerFile>(found);
  }
  return nullptr;
}

}  // namespace RE50
