#pragma once
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

#include "core/model3d/collada/collada_importer.h"
#include "core/model3d/mesh.h"
#include "core/render/effect_3d.h"

namespace RE50 {

// A COLLADA text parsed and imported as a container of the base name would
// import it; the document lives as long as the import.
struct TColladaImport {
  explicit TColladaImport(const std::string& text, const char* baseName = "models/box") {
    document.Parse(text.c_str());
    importer = std::make_unique<TColladaImporter>(baseName, *document.RootElement(), TString(),
                                                  static_cast<int64_t>(text.size()));
  }
  std::vector<std::shared_ptr<TMeshImpl>> Meshes() const {
    std::vector<std::shared_ptr<TMeshImpl>> list;
    TZtList<std::shared_ptr<TMesh>>::TIteratorHolder it;
    TZtList<std::shared_ptr<TMesh>>::TIteratorHolder end;
    importer->meshes.End(end);
    for (importer->meshes.Begin(it); !it->Equals(*end); it->Next()) {
      list.push_back(std::static_pointer_cast<TMeshImpl>(it->Get()));
    }
    return list;
  }
  std::shared_ptr<T3dEffect> Effect(const char* material) {
    std::shared_ptr<T3dEffect> effect;
    importer->FindMaterialEffect(effect, material);
    return effect;
  }
  TiXmlDocument document;
  std::unique_ptr<TColladaImporter> importer;
};

}  // namespace RE50
