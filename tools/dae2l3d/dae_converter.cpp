#include "tools/dae2l3d/dae_converter.h"

#include <tinyxml.h>

#include <set>

#include "core/files/xml_document.h"
#include "core/model3d/collada/collada_importer.h"
#include "core/model3d/collada/dae_file.h"
#include "core/model3d/mesh.h"

namespace RE50 {

bool ConvertDaeText(const std::string& text, const TString& fileName, RuZadidIzu::L3dFile& file, bool& imported,
                    TString& reason) {
  TiXmlDocument document;
  const bool parsed = ParseXmlText(document, text.c_str(), text.size(), TIXML_ENCODING_UTF8);
  const TiXmlElement* root = FindColladaRoot(document, parsed, fileName, &reason);
  if (root == nullptr) return false;
  TDaeFile container(fileName);
  const TColladaImporter importer(container.GetBaseName(), *root, TString(), static_cast<int64_t>(text.size()));
  imported = importer.Succeeded();
  std::set<TString> names;
  TZtList<std::shared_ptr<TMesh>>::TIteratorHolder it;
  TZtList<std::shared_ptr<TMesh>>::TIteratorHolder end;
  importer.meshes.End(end);
  for (importer.meshes.Begin(it); !it->Equals(*end); it->Next()) {
    const std::shared_ptr<TMesh>& mesh = it->Get();
    TString name = mesh->name;
    while (names.count(name) != 0) name = name + "_";
    names.insert(name);
    RuZadidIzu::Mesh* message = file.add_meshes();
    mesh->SaveTo(message);
    message->set_name(name.CStr());
  }
  return true;
}

}  // namespace RE50
