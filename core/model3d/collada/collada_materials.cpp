/*
 * Turns a COLLADA file's image, effect and material libraries into render effects, read once on
 * the first material lookup. Images become textures, or white placeholders when the file cannot be
 * had, stored by image id in m_images. Inside each effect, surfaces alias an image under their sid
 * in that same map, samplers copy a surface's texture and filter settings into m_samplers, and the
 * technique fills a new T3dEffect stored by effect id in m_effects. Materials then store their
 * effect again under their own id in m_effects. Each step looks up what the step before it stored,
 * so images must come before effects, and effects before materials.
 */
#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>

#include "core/base/format_values.h"
#include "core/log/log.h"
#include "core/model3d/collada/collada_importer.h"
#include "core/model3d/collada/collada_parsers.h"
#include "core/model3d/collada/collada_xml.h"
#include "core/render/effect_3d.h"
#include "core/render/surface_texture.h"
#include "core/render/texture.h"
#include "core/render/texture_data.h"

namespace RE50 {

namespace {

// Codes written into sampler and effect fields; kNoCulling is the cull mode every effect ends
// with.
constexpr int32_t kFilterPoint = 0;
constexpr int32_t kFilterLinear = 1;
constexpr int32_t kAddressClamp = 0;
constexpr int32_t kAddressWrap = 1;
constexpr int32_t kAddressMirror = 2;
constexpr int32_t kNoCulling = 1;

// Text not in the table gives the fallback, so an unknown or misspelt keyword never fails the
// read.
int32_t Lookup(const std::map<TString, int32_t>& table, const TString& text, int32_t fallback) {
  const auto found = table.find(text);
  return found == table.end() ? fallback : found->second;
}

// The colour of a "color" child: four numbers, missing ones 0.
TColor ReadColor(const TiXmlElement* element) {
  TColor color;
  if (element == nullptr || element->FirstChildElement("color") == nullptr) return color;
  std::vector<float> values;
  // The list always holds four entries, padded with 0, so indexing below is in range; "1 0 0"
  // gives alpha 0.
  ParseFloatList(values, ColladaChildText(*element, "color"), 4, 1.0f);
  color.r = values[0];
  color.g = values[1];
  color.b = values[2];
  color.a = values[3];
  return color;
}

// The number of a "float" child, 0 without one.
float ReadFloatParam(const TiXmlElement* element) {
  if (element == nullptr || element->FirstChildElement("float") == nullptr) return 0.0f;
  std::vector<float> values;
  // One entry is always present, so a "float" child with no number reads as 0.
  ParseFloatList(values, ColladaChildText(*element, "float"), 1, 1.0f);
  return values[0];
}

// An opaque white 4 by 4 texture under the name, queued for loading: it
// leaves the material's own colour as it is. A blank texture starts
// transparent, which would hide the mesh.
std::shared_ptr<TTexture> MakeWhitePlaceholder(const TString& name) {
  std::shared_ptr<TSurfaceTexture> blank = TSurfaceTexture::CreateBlank(4, 4, false, kTexturePlain, false);
  if (!blank) return nullptr;
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  // When Lock fails the pixels stay as CreateBlank left them, and the texture is still named and
  // queued.
  if (blank->Lock(pixels, pitch, 0)) {
    // The pitch is added to a uint32_t pointer, so it counts pixels; each row is filled on its
    // own, since rows may be padded beyond four pixels.
    for (int32_t row = 0; row < 4; ++row) std::fill_n(pixels + static_cast<ptrdiff_t>(row) * pitch, 4, 0xFFFFFFFFu);
    blank->Unlock();
  }
  // The name is set before the load request so the request looks for this texture's file.
  blank->Data().name = name;
  blank->RequestLoad(false);
  return blank;
}

}  // namespace

// Any linear part of a mipmap filter gives linear: only NONE, NEAREST and NEAREST_MIPMAP_NEAREST
// give point. Text not in the table gives linear.
int32_t ColladaFilterSetting(const TString& text) {
  static const std::map<TString, int32_t> table = {
      {"NONE", kFilterPoint},
      {"NEAREST", kFilterPoint},
      {"LINEAR", kFilterLinear},
      {"NEAREST_MIPMAP_NEAREST", kFilterPoint},
      {"LINEAR_MIPMAP_NEAREST", kFilterLinear},
      {"NEAREST_MIPMAP_LINEAR", kFilterLinear},
      {"LINEAR_MIPMAP_LINEAR", kFilterLinear},
  };
  return Lookup(table, text, kFilterLinear);
}

// BORDER and NONE both give clamp; text not in the table gives wrap.
int32_t ColladaAddressSetting(const TString& text) {
  static const std::map<TString, int32_t> table = {
      {"WRAP", kAddressWrap}, {"MIRROR", kAddressMirror}, {"CLAMP", kAddressClamp},
      {"BORDER", kAddressClamp}, {"NONE", kAddressClamp},
  };
  return Lookup(table, text, kAddressWrap);
}

// Always returns true: failures of the library reads go into m_success instead. When the id is
// unknown, effect is left as the caller passed it; a material whose effect was missing sets it to
// null.
bool TColladaImporter::FindMaterialEffect(std::shared_ptr<T3dEffect>& effect, const TString& materialId) {
  if (!m_librariesRead) {
    // Read once, and only when a scene places a mesh: a file without one
    // loads no texture.
    m_success = ReadImageLibraries() && m_success;
    m_success = ReadEffectLibraries() && m_success;
    m_success = ReadMaterialLibraries() && m_success;
    m_librariesRead = true;
  }
  const auto found = m_effects.find(materialId);
  if (found != m_effects.end()) effect = found->second;
  return true;
}

bool TColladaImporter::ReadImageLibraries() {
  bool result = true;
  // Every library is read even after one fails, because the call stands left of &&.
  for (const TiXmlElement* library = m_root.FirstChildElement("library_images"); library;
       library = library->NextSiblingElement("library_images")) {
    result = ReadImages(*library) && result;
  }
  return result;
}

bool TColladaImporter::ReadEffectLibraries() {
  bool result = true;
  for (const TiXmlElement* library = m_root.FirstChildElement("library_effects"); library;
       library = library->NextSiblingElement("library_effects")) {
    for (const TiXmlElement* effect = library->FirstChildElement("effect"); effect;
         effect = effect->NextSiblingElement("effect")) {
      result = ReadEffect(*effect) && result;
    }
  }
  return result;
}

bool TColladaImporter::ReadMaterialLibraries() {
  bool result = true;
  for (const TiXmlElement* library = m_root.FirstChildElement("library_materials"); library;
       library = library->NextSiblingElement("library_materials")) {
    for (const TiXmlElement* material = library->FirstChildElement("material"); material;
         material = material->NextSiblingElement("material")) {
      result = ReadMaterial(*material) && result;
    }
  }
  return result;
}

bool TColladaImporter::ReadImages(const TiXmlElement& element) {
  bool result = true;
  for (const TiXmlElement* image = element.FirstChildElement("image"); image;
       image = image->NextSiblingElement("image")) {
    result = ReadImage(*image) && result;
  }
  return result;
}

TString ColladaTextureName(const TString& folder, const char* initFrom) {
  std::string name = initFrom;
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  // Only the file name counts: textures live in the model's texture folder,
  // whatever folder the artist's machine had.
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  return folder + "/" + TString(name.c_str());
}

// Always returns true. An image with no init_from stores nothing. A repeated id replaces the
// earlier texture, and a placeholder that could not be made is stored as null.
bool TColladaImporter::ReadImage(const TiXmlElement& image) {
  const TString id = ColladaAttribute(image, "id");
  const TiXmlElement* initFrom = image.FirstChildElement("init_from");
  if (initFrom == nullptr) return true;
  const TString name = ColladaTextureName(m_textureFolder, ColladaText(initFrom));
  std::shared_ptr<TTexture> texture = TTexture::Get(name);
  if (!texture) {
    // The file is missing or of a kind no image codec reads (".tga"): the
    // meshes draw as if untextured, through a white placeholder that takes
    // the image's place should the file appear.
    LogOnce(FormatValues("ERROR: Collada image %s: texture %s is missing or of a kind the engine does not read; "
                         "its meshes draw untextured.",
                         id, name));
    texture = MakeWhitePlaceholder(name);
  } else if (texture->GetLoadState() != kAssetLoaded) {
    // A texture that is known but not yet loaded is queued again.
    texture->RequestLoad(false);
  }
  m_images[id] = texture;
  return true;
}

// Images declared inside the effect and inside its profile go into the same m_images as library
// images. Without profile_COMMON the effect id is never stored, so materials naming it get a null
// effect. Every step runs before the results are combined, so one failure skips none of the
// others.
bool TColladaImporter::ReadEffect(const TiXmlElement& effect) {
  const bool a = ReadImages(effect);
  const TiXmlElement* profile = effect.FirstChildElement("profile_COMMON");
  if (profile == nullptr) return a;
  const bool b = ReadImages(*profile);
  const TString id = ColladaAttribute(effect, "id");
  const bool c = ReadSurfaces(*profile);
  const bool d = ReadSamplers(*profile);
  const bool e = ReadTechnique(*profile, id);
  return a && b && c && d && e;
}

std::shared_ptr<TTexture> TColladaImporter::FindImage(const TString& id) const {
  const auto found = m_images.find(id);
  return found == m_images.end() ? nullptr : found->second;
}

// A surface's sid becomes a second key for its image's texture in m_images, so a sid equal to an
// image id replaces that image. An init_from naming no image stores null.
bool TColladaImporter::ReadSurfaces(const TiXmlElement& profile) {
  for (const TiXmlElement* param = profile.FirstChildElement("newparam"); param;
       param = param->NextSiblingElement("newparam")) {
    const TiXmlElement* surface = param->FirstChildElement("surface");
    // A surface without its image names nothing; it is left out.
    if (surface == nullptr || surface->FirstChildElement("init_from") == nullptr) continue;
    m_images[ColladaAttribute(*param, "sid")] = FindImage(ColladaChildText(*surface, "init_from"));
  }
  return true;
}

// The source names a surface sid, which ReadSurfaces has already stored in m_images. A repeated
// sid reuses the entry and overwrites its fields.
bool TColladaImporter::ReadSamplers(const TiXmlElement& profile) {
  for (const TiXmlElement* param = profile.FirstChildElement("newparam"); param;
       param = param->NextSiblingElement("newparam")) {
    const TiXmlElement* sampler2D = param->FirstChildElement("sampler2D");
    // A sampler without its source samples nothing; it is left out.
    if (sampler2D == nullptr || sampler2D->FirstChildElement("source") == nullptr) continue;
    TColladaSampler& sampler = m_samplers[ColladaAttribute(*param, "sid")];
    sampler.texture = FindImage(ColladaChildText(*sampler2D, "source"));
    sampler.filter = ColladaFilterSetting(ColladaChildText(*sampler2D, "magfilter"));
    sampler.addressU = ColladaAddressSetting(ColladaChildText(*sampler2D, "wrap_s"));
    sampler.addressV = ColladaAddressSetting(ColladaChildText(*sampler2D, "wrap_t"));
  }
  return true;
}

// A missing technique or shading is logged but still returns true, so one bad effect does not fail
// the load.
bool TColladaImporter::ReadTechnique(const TiXmlElement& profile, const TString& effectId) {
  const TiXmlElement* technique = profile.FirstChildElement("technique");
  if (technique == nullptr) {
    LogFormat("ERROR: Collada effect %s has no technique; it is left out.", effectId);
    return true;
  }
  const TiXmlElement* shading = nullptr;
  // The first kind in this order wins: a technique holding both phong and lambert is read as
  // lambert.
  for (const char* name : {"lambert", "constant", "phong", "blinn"}) {
    if ((shading = technique->FirstChildElement(name)) != nullptr) break;
  }
  if (shading == nullptr) {
    LogFormat("ERROR: Collada effect %s has no shading the engine knows; it is left out.", effectId);
    return true;
  }
  auto effect = std::make_shared<T3dEffect>();
  // Only constant shading is flat; lambert, phong and blinn are all smooth.
  effect->SetShadeMode(TString(shading->Value()).Equals("constant") ? kShadingFlat : kShadingSmooth);
  const bool result = ReadShading(*shading, *effect);
  // Every effect stored here has its cull mode set to kNoCulling; changed is raised only when the
  // value actually moves.
  if (effect->cullMode != kNoCulling) {
    effect->cullMode = kNoCulling;
    effect->changed = true;
  }
  // A repeated effect id replaces the earlier effect.
  m_effects[effectId] = effect;
  return result;
}

// Always returns true. Missing colour elements give a default TColor, and a missing shininess
// gives power 0.
bool TColladaImporter::ReadShading(const TiXmlElement& shading, T3dEffect& effect) {
  TMaterial material;
  material.emissive = ReadColor(shading.FirstChildElement("emission"));
  material.ambient = ReadColor(shading.FirstChildElement("ambient"));
  material.specular = ReadColor(shading.FirstChildElement("specular"));
  material.power = ReadFloatParam(shading.FirstChildElement("shininess"));
  const TiXmlElement* diffuse = shading.FirstChildElement("diffuse");
  const TiXmlElement* texture = diffuse ? diffuse->FirstChildElement("texture") : nullptr;
  if (texture != nullptr) {
    // With a texture bound, the diffuse colour is opaque white instead of read from the file.
    material.diffuse = TColor(1.0f, 1.0f, 1.0f, 1.0f);
    // operator[] inserts a default-constructed sampler for a name that was never read, and that
    // sampler is used.
    const TColladaSampler& sampler = m_samplers[ColladaAttribute(*texture, "texture")];
    effect.SetTexture(sampler.texture);
    const bool differs =
        effect.filter != sampler.filter || effect.addressU != sampler.addressU || effect.addressV != sampler.addressV;
    effect.filter = sampler.filter;
    effect.addressU = sampler.addressU;
    effect.addressV = sampler.addressV;
    if (differs) effect.changed = true;
  } else {
    material.diffuse = ReadColor(diffuse);
  }
  // Compared first so changed is raised only when the material differs.
  if (!(effect.material == material)) {
    effect.material = material;
    effect.changed = true;
  }
  return true;
}

// The material id goes into m_effects, the map that holds effect ids, so FindMaterialEffect
// resolves it directly; a material id equal to an effect id replaces that effect. Missing
// instance_effect is logged but returns true.
bool TColladaImporter::ReadMaterial(const TiXmlElement& material) {
  const TString id = ColladaAttribute(material, "id");
  const TiXmlElement* instance = material.FirstChildElement("instance_effect");
  if (instance == nullptr) {
    LogFormat("ERROR: Collada material %s names no effect; it is left out.", id);
    return true;
  }
  const auto found = m_effects.find(ColladaReference(instance->Attribute("url")));
  // A material whose effect is missing gives its meshes no effect.
  m_effects[id] = found == m_effects.end() ? nullptr : found->second;
  return true;
}

}  // namespace RE50
