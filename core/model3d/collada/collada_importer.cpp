/*
 * Constructing the importer runs the whole import. It settles the texture folder and unit scale,
 * then reads geometries, scenes and animations in that order, and any stage that fails clears the
 * success flag.
 */
#include "core/model3d/collada/collada_importer.h"

#include <tinyxml.h>

#include "core/model3d/collada/collada_xml.h"

namespace RE50 {

TColladaImporter::TColladaImporter(const TString& baseName, const TiXmlElement& root, const TString& textureFolder,
                                   int64_t documentBytes)
    : m_sources(documentBytes), m_baseName(baseName), m_textureFolder(textureFolder), m_root(root) {
  if (m_textureFolder.IsEmpty()) {
    // Example: "models/ship" gives "models/textures", and a name without "/" gives "textures".
    const int32_t slash = baseName.Find('/', kBackward);
    m_textureFolder = (slash >= 0 ? baseName.Substring(0, slash + 1) : TString()) + "textures";
  }
  if (m_textureFolder.NotEmpty() && m_textureFolder.CharAt(-1) == '/') {
    m_textureFolder = m_textureFolder.Substring(0, m_textureFolder.Length() - 1);
  }
  if (const TiXmlElement* asset = root.FirstChildElement("asset")) {
    if (const TiXmlElement* unit = asset->FirstChildElement("unit")) {
      double meter = 0.0;
      // An unparsable meter value keeps the scale at 1; mesh positions are multiplied by this
      // value.
      if (ColladaParseDouble(unit->Attribute("meter"), meter)) m_unit = static_cast<float>(meter);
    }
  }
  // Coordinates are used as the file gives them, whatever its up_axis says.
  // A failed stage does not stop the later ones.
  m_success = ReadGeometries() && m_success;
  m_success = ReadScenes() && m_success;
  m_success = ReadAnimationLibraries() && m_success;
}

}  // namespace RE50
