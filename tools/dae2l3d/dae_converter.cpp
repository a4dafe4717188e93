#include "tools/dae2l3d/dae_converter.h"

#include <tinyxml.h>

#include <cmath>
#include <map>
#include <set>

#include "core/base/format_values.h"
#include "core/files/xml_document.h"
#include "core/model3d/collada/collada_importer.h"
#include "core/model3d/collada/dae_file.h"
#include "core/model3d/mesh.h"
#include "core/model3d/model.h"
#include "core/model3d/skeletal_animation.h"
#include "core/model3d/skeleton.h"
#include "core/model3d/skin_mesh.h"

namespace RE50 {

namespace {

// Every object of the file is registered as base<name> when it loads, so
// the names are made unique across the file: a repeated name gets "_"
// until it is free, as the importer's registration names them.
class TFileNames {
 public:
  TString Claim(const TString& name) {
    TString free = name;
    while (m_used.count(free) != 0) free = free + "_";
    m_used.insert(free);
    return free;
  }

 private:
  std::set<TString> m_used;
};

// L3D bones keep a translation and a rotation only: a bind matrix whose
// axes are not unit length loses that scale in the file.
void NoteLostScale(const TSkeleton& skeleton, const TString& modelName, std::vector<std::string>& notes) {
  for (const TBone& bone : skeleton.GetBones()) {
    const TMat4& m = bone.GetBindMatrix();
    float scale[3];
    bool lost = false;
    for (int c = 0; c < 3; ++c) {
      const float* column[3] = {&m.rows[0].x + c, &m.rows[1].x + c, &m.rows[2].x + c};
      scale[c] = std::sqrt(*column[0] * *column[0] + *column[1] * *column[1] + *column[2] * *column[2]);
      lost = lost || std::fabs(scale[c] - 1.0f) > 1e-4f;
    }
    if (lost) {
      notes.push_back(FormatValues("model %s: bone %s loses its scale %f %f %f (L3D bones keep none)", modelName,
                                   bone.GetNodeId(), static_cast<double>(scale[0]), static_cast<double>(scale[1]),
                                   static_cast<double>(scale[2]))
                          .CStr());
    }
  }
}

}  // namespace

bool ConvertDaeText(const std::string& text, const TString& fileName, RuZadidIzu::L3dFile& file, bool& imported,
                    TString& reason, std::vector<std::string>* notes) {
  TiXmlDocument document;
  const bool parsed = ParseXmlText(document, text.c_str(), text.size(), TIXML_ENCODING_UTF8);
  const TiXmlElement* root = FindColladaRoot(document, parsed, fileName, &reason);
  if (root == nullptr) return false;
  TDaeFile container(fileName);
  const TColladaImporter importer(container.GetBaseName(), *root, TString(), static_cast<int64_t>(text.size()));
  std::vector<std::string> ownNotes;
  std::vector<std::string>& noted = notes ? *notes : ownNotes;
  // Elements the import does not read make the file's model incomplete.
  for (const TString& line : importer.Skipped()) noted.push_back(line.CStr());
  imported = importer.Succeeded() && importer.Skipped().empty();

  TFileNames names;
  std::map<const TMesh*, TString> meshNames;
  // Plain meshes come before the skins that wrap them, so a skin's inner
  // mesh is written under the name of the mesh it is.
  ForEachItem(importer.meshes, [&](const std::shared_ptr<TMesh>& mesh) {
    const TString name = names.Claim(mesh->name);
    meshNames[mesh.get()] = name;
    if (auto* skin = dynamic_cast<const TSkinMesh*>(mesh.get())) {
      RuZadidIzu::Skin* message = file.add_skins();
      skin->SaveTo(message);
      message->set_name(name.CStr());
      const auto inner = meshNames.find(skin->GetInnerMesh().get());
      if (inner != meshNames.end()) message->mutable_mesh()->set_name(inner->second.CStr());
    } else {
      RuZadidIzu::Mesh* message = file.add_meshes();
      mesh->SaveTo(message);
      message->set_name(name.CStr());
    }
  });

  ForEachItem(importer.models, [&](const std::shared_ptr<TModel>& model) {
    RuZadidIzu::Model* message = file.add_models();
    model->SaveTo(message);
    message->set_name(names.Claim(model->name).CStr());
    int entry = 0;
    ForEachItem(model->GetMeshList(), [&](const TModel::TModelMeshData& data) {
      const auto found = meshNames.find(data.mesh.get());
      if (entry < message->meshes_size() && found != meshNames.end()) {
        message->mutable_meshes(entry)->set_mesh_name(found->second.CStr());
      }
      ++entry;
    });
    auto* skinned = model->IsA(&TSkinnedModel::ClassId) ? static_cast<TSkinnedModel*>(model.get()) : nullptr;
    if (skinned != nullptr && skinned->GetSkeleton()) {
      NoteLostScale(*skinned->GetSkeleton(), model->name, noted);
    } else {
      // A Model message without a skeleton makes no model when it loads:
      // such a model is written with an empty one.
      message->mutable_skeleton()->set_name(model->name.CStr());
      noted.push_back(FormatValues("model %s has no skeleton; it is written with an empty one", model->name).CStr());
    }
  });

  ForEachItem(importer.animations, [&](const std::shared_ptr<TAnimation>& animation) {
    const std::shared_ptr<T3dAnimation> skeletal = FindSkeletalAnimation(animation);
    if (!skeletal || !skeletal->IsKindOfOwn(&TSkeletalAnimation::ClassId)) return;
    RuZadidIzu::SkeletalAnimation* message = file.add_animations();
    static_cast<const TSkeletalAnimation&>(*skeletal).SaveTo(message);
    message->set_name(names.Claim(skeletal->GetName()).CStr());
  });
  return true;
}

}  // namespace RE50
