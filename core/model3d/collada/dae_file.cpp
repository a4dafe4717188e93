#include "core/model3d/collada/dae_file.h"

#include <tinyxml.h>

#include <memory>

#include "core/assets/asset_manager.h"
#include "core/base/format_values.h"
#include "core/files/file.h"
#include "core/files/xml_document.h"
#include "core/log/log.h"
#include "core/model3d/collada/collada_importer.h"

namespace RE50 {

const TiXmlElement* FindColladaRoot(const TiXmlDocument& document, bool parsed, const TString& fileName,
                                    TString* message) {
  // The parser keeps what it read before an error: a broken text has no
  // root worth importing.
  const TiXmlElement* root = parsed && !document.Error() ? document.RootElement() : nullptr;
  if (root == nullptr) {
    *message = FormatValues("ERROR: Collada File %s has no root element.", fileName);
    return nullptr;
  }
  if (TString(root->Value()).Differs("COLLADA")) {
    *message = FormatValues("ERROR: Collada File %s missing 'COLLADA' element.", fileName);
    return nullptr;
  }
  return root;
}

bool TDaeFile::Load() {
  const int32_t state = GetLoadState();
  if (state != kAssetNotLoaded) return state == kAssetLoaded;
  TFile file;
  if (!file.Open(m_fileName, kOpenRead)) {
    LogFormat("ERROR: Collada File %s cannot be opened.", m_fileName);
    SetLoadState(kAssetFailed);
    return false;
  }
  TiXmlDocument document;
  // The loader refuses text nested past the parser's safe depth. The text's
  // real length (for compressed XML what it inflated to, never what its
  // header claims) bounds the counts the import reads.
  size_t documentBytes = 0;
  const bool parsed = LoadXmlDocument(document, &file, TIXML_ENCODING_UTF8, &documentBytes);
  file.Close();
  TString message;
  const TiXmlElement* root = FindColladaRoot(document, parsed, m_fileName, &message);
  if (root == nullptr) {
    LogWrite(message);
    SetLoadState(kAssetFailed);
    return false;
  }
  const TColladaImporter importer(GetBaseName(), *root, TString(), static_cast<int64_t>(documentBytes));
  m_cameras.AppendAll(importer.cameras);
  m_models.AppendAll(importer.models);
  m_meshes.AppendAll(importer.meshes);
  m_animations.AppendAll(importer.animations);
  m_skipped = importer.Skipped();
  RegisterAssets();
  SetLoadState(importer.Succeeded() ? kAssetLoaded : kAssetFailed);
  return importer.Succeeded();
}

void RegisterColladaAssetKind(TAssetManager& manager) {
  TAssetKind kind;
  // The asset manager (or LoadContainerFile) registers the container and
  // loads it when the request waits.
  kind.make = [](const TString& fileWithOptions) -> std::shared_ptr<TAsset> {
    // A request for one object of a file loaded before finds that file.
    TAssetManager* manager = GetAssetManager();
    std::shared_ptr<TAsset> found = manager ? manager->FindAsset(fileWithOptions) : nullptr;
    if (found && found->IsKindOf(&TContainerFile::ClassId)) return found;
    return std::make_shared<TDaeFile>(fileWithOptions);
  };
  kind.findPart = FindContainerPart;
  manager.RegisterAssetKind("dae", std::move(kind));
}

}  // namespace RE50
