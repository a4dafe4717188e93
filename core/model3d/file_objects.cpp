/*
 * Builds the registry key for an object read from a model file, registers objects under that key
 * when an asset manager exists, and converts message byte strings to TString.
 */
#include "core/model3d/file_objects.h"

#include "core/assets/asset.h"
#include "core/assets/asset_manager.h"

namespace RE50 {

TString FileObjectKey(const TString& baseName, const TString& objectName) {
  // "models/house" and "roof" give "models/house<roof>".
  return baseName + "<" + objectName + ">";
}

void RegisterFileObject(const TString& baseName, const TString& objectName,
                        const std::shared_ptr<TAsset>& object) {
  if (TAssetManager* manager = GetAssetManager()) {
    manager->RegisterAsset(FileObjectKey(baseName, objectName), object, false);
  }
}

TString NameFromMessage(const std::string& text) {
  return TString::FromBytes(text.data(), text.size());
}

}  // namespace RE50
