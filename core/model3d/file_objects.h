#pragma once
#include <memory>
#include <string>

#include "core/base/engine_string.h"

// Objects read from a model file (meshes, skins, animations, models) are
// registered with the asset manager under the file's base name + "<" +
// object name + ">", so that "file<object>" names find them.

namespace RE50 {

class TAsset;

TString FileObjectKey(const TString& baseName, const TString& objectName);
// Registers without the short aliases; nothing when the engine has no asset
// manager (tools and tests that read files without the engine).
void RegisterFileObject(const TString& baseName, const TString& objectName,
                        const std::shared_ptr<TAsset>& object);

// Names in the schema are byte strings; a name with a zero byte or broken
// UTF-8 is cleaned the way every outside text is.
TString NameFromMessage(const std::string& text);

}  // namespace RE50
