#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <tuple>

#include "core/assets/asset_manager.h"
#include "core/base/format_values.h"
#include "core/log/log.h"
#include "core/model3d/collada/collada_importer.h"
#include "core/model3d/collada/collada_parsers.h"
#include "core/model3d/collada/collada_xml.h"
#include "core/model3d/mesh.h"

namespace RE50 {

namespace {

constexpr int32_t kTriangleList = 4;
constexpr int32_t kTriangleStrip = 5;
constexpr int32_t kTriangleFan = 6;
constexpr int32_t kLineList = 2;
constexpr int32_t kLineStrip = 3;
// Meshes hold 16-bit indices.
constexpr size_t kMaxMeshVertices = 65536;

// Index values a primitive element reads, in 64 bits so that a hostile count
// cannot wrap: n values per vertex, and per primitive its vertex count.
int64_t IndexValueCount(int64_t inputs, int64_t count, int32_t primitive) {
  switch (primitive) {
    case kTriangleList: return inputs * count * 3;
    case kLineList: return inputs * count * 2;
    case kTriangleStrip:
    case kTriangleFan: return inputs * (count + 2);
    default: return inputs * (count + 1);
  }
}

// A colour component times 255, truncated; values outside 0..1 (and NaN)
// are held to the channel's range, since converting them is undefined.
uint32_t ColorChannel(float value) {
  const float scaled = value * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

// Whether a strip or fan element is read one strip per "p" list: with
// several lists, or when the first holds fewer values than the count asks
// for (zeros would be made up). One list holding what the count asks for is
// read as one strip of count triangles.
bool ReadsStripPerList(const TiXmlElement& element, int32_t primitive, int64_t values) {
  if (primitive != kTriangleStrip && primitive != kTriangleFan) return false;
  const TiXmlElement* first = element.FirstChildElement("p");
  if (first == nullptr) return false;
  if (first->NextSiblingElement("p") != nullptr) return true;
  std::vector<int32_t> all;
  ParseIntList(all, ColladaText(first));
  return static_cast<int64_t>(all.size()) < values;
}

// The triangles of every strip or fan of the element, one per "p" list, as
// a triangle list of n index values per vertex. Triangles with two equal
// corners (the seams that join strips) are left out.
void StripsAsTriangles(const TiXmlElement& element, int32_t primitive, int32_t n, std::vector<int32_t>& indices) {
  indices.clear();
  const size_t width = static_cast<size_t>(n);
  std::vector<int32_t> strip;
  for (const TiXmlElement* p = element.FirstChildElement("p"); p; p = p->NextSiblingElement("p")) {
    ParseIntList(strip, ColladaText(p));
    const size_t vertices = strip.size() / width;
    auto corner = [&](size_t v) { return strip.begin() + static_cast<std::ptrdiff_t>(v * width); };
    for (size_t i = 0; i + 2 < vertices; ++i) {
      // Every other strip triangle is flipped back to the strip's winding.
      const std::array<size_t, 3> triangle =
          primitive == kTriangleFan ? std::array<size_t, 3>{0, i + 1, i + 2}
          : i % 2 == 0              ? std::array<size_t, 3>{i, i + 1, i + 2}
                                    : std::array<size_t, 3>{i + 1, i, i + 2};
      auto same = [&](size_t a, size_t b) { return std::equal(corner(a), corner(a) + n, corner(b)); };
      if (same(triangle[0], triangle[1]) || same(triangle[1], triangle[2]) || same(triangle[0], triangle[2])) {
        continue;
      }
      for (size_t v : triangle) indices.insert(indices.end(), corner(v), corner(v) + n);
    }
  }
}

}  // namespace

bool TColladaImporter::ReadGeometries() {
  const TiXmlElement* library = m_root.FirstChildElement("library_geometries");
  if (library == nullptr) return true;
  bool result = true;
  for (const TiXmlElement* geometry = library->FirstChildElement("geometry"); geometry;
       geometry = geometry->NextSiblingElement("geometry")) {
    result = ReadGeometry(*geometry) && result;
  }
  return result;
}

bool TColladaImporter::ReadGeometry(const TiXmlElement& geometry) {
  const TString id = ColladaAttribute(geometry, "id");
  bool result = true;
  for (const TiXmlElement* mesh = geometry.FirstChildElement("mesh"); mesh; mesh = mesh->NextSiblingElement("mesh")) {
    result = ReadMesh(id, *mesh) && result;
  }
  return result;
}

bool TColladaImporter::ReadMesh(const TString& id, const TiXmlElement& mesh) {
  bool result = true;
  for (const TiXmlElement* source = mesh.FirstChildElement("source"); source;
       source = source->NextSiblingElement("source")) {
    result = m_sources.ReadSource(*source) && result;
  }
  const TColladaFloatAccessor* positions = FindPositions(mesh);
  static const std::array<std::pair<const char*, int32_t>, 5> kinds = {{{"triangles", kTriangleList},
                                                                        {"trifans", kTriangleFan},
                                                                        {"tristrips", kTriangleStrip},
                                                                        {"lines", kLineList},
                                                                        {"linestrip", kLineStrip}}};
  for (const auto& [name, primitive] : kinds) {
    for (const TiXmlElement* element = mesh.FirstChildElement(name); element;
         element = element->NextSiblingElement(name)) {
      result = ReadPrimitives(id, positions, *element, primitive) && result;
    }
  }
  NoteUnreadPrimitives(id, mesh);
  return result;
}

void TColladaImporter::NoteUnreadPrimitives(const TString& id, const TiXmlElement& mesh) {
  // Polygons of any size (what most exporters write unless told to
  // triangulate) and COLLADA's several-strip line element are not read; the
  // geometry loses them, which must not pass without a word.
  static const std::array<std::pair<const char*, const char*>, 3> unread = {
      {{"polylist", "polygons"}, {"polygons", "polygons"}, {"linestrips", "line strips"}}};
  for (const auto& [name, what] : unread) {
    for (const TiXmlElement* element = mesh.FirstChildElement(name); element;
         element = element->NextSiblingElement(name)) {
      const TString count(std::to_string(ColladaIntAttribute(*element, "count", 0)).c_str());
      const TString line = FormatValues(
          "ERROR: Collada geometry %s: a %s element of %s %s is not read (only triangles, tristrips, trifans, "
          "lines and linestrip are); export the model triangulated.",
          id, TString(name), count, TString(what));
      LogWrite(line);
      m_skipped.push_back(line);
    }
  }
}

void TColladaImporter::NoteValuesPastTheStrip(const TString& id, const TiXmlElement& element, int32_t primitive,
                                              int64_t values) {
  // One strip of count triangles reads count + 2 vertices; an exporter that
  // wrote count as the number of strips (COLLADA's own meaning, count='1'
  // with the whole strip in its list) loses the rest, which must be said.
  if (primitive != kTriangleStrip && primitive != kTriangleFan) return;
  std::vector<int32_t> all;
  ParseIntList(all, ColladaText(element.FirstChildElement("p")));
  if (static_cast<int64_t>(all.size()) <= values) return;
  const TString line = FormatValues(
      "ERROR: Collada geometry %s: a %s element of count %s holds %s index values and reads %s; the rest is not "
      "read (count is taken as the triangles of its one strip); export the model triangulated.",
      id, TString(element.Value()), TString(std::to_string(ColladaIntAttribute(element, "count", 0)).c_str()),
      TString(std::to_string(all.size()).c_str()), TString(std::to_string(values).c_str()));
  LogWrite(line);
  m_skipped.push_back(line);
}

const TColladaFloatAccessor* TColladaImporter::FindPositions(const TiXmlElement& mesh) const {
  const TColladaFloatAccessor* positions = nullptr;
  for (const TiXmlElement* vertices = mesh.FirstChildElement("vertices"); vertices;
       vertices = vertices->NextSiblingElement("vertices")) {
    for (const TiXmlElement* input = vertices->FirstChildElement("input"); input;
         input = input->NextSiblingElement("input")) {
      if (ColladaAttribute(*input, "semantic").Equals("POSITION")) {
        positions = m_sources.FindFloatAccessor(ColladaReference(input->Attribute("source")));
      }
    }
  }
  return positions;
}

bool TColladaImporter::ReadPrimitives(const TString& id, const TColladaFloatAccessor* positions,
                                      const TiXmlElement& element, int32_t primitive) {
  const TString material = ColladaAttribute(element, "material");
  TInputSet inputs;
  inputs.positions.accessor = positions;
  bool offsetsGood = true;
  for (const TiXmlElement* input = element.FirstChildElement("input"); input;
       input = input->NextSiblingElement("input")) {
    const TString semantic = ColladaAttribute(*input, "semantic");
    const int64_t offset = ColladaIntAttribute(*input, "offset", -1);
    const int64_t set = ColladaIntAttribute(*input, "set", 0);
    const TString source = ColladaReference(input->Attribute("source"));
    const bool known = semantic.Equals("VERTEX") || semantic.Equals("TEXCOORD") || semantic.Equals("NORMAL") ||
                       semantic.Equals("COLOR");
    // Every input takes one index value per vertex, whatever its offset says.
    ++inputs.count;
    if (!known) continue;
    if (offset < 0 || offset > INT32_MAX) {
      offsetsGood = false;
      continue;
    }
    const TInput entry{m_sources.FindFloatAccessor(source), static_cast<int32_t>(offset)};
    if (semantic.Equals("VERTEX")) {
      inputs.positions.offset = entry.offset;
    } else if (semantic.Equals("TEXCOORD")) {
      // Kept by set number rather than in a list the set would size.
      inputs.texCoords[set] = entry;
    } else if (set < 1) {
      (semantic.Equals("NORMAL") ? inputs.normals : inputs.colors) = entry;
    }
  }

  const int64_t count = ColladaIntAttribute(element, "count", 0);
  // Bounded first, so that the product below cannot overflow.
  const bool countFits = count >= 0 && count <= m_sources.DocumentBytes();
  const int64_t values = countFits ? IndexValueCount(inputs.count, count, primitive) : 0;
  const TiXmlElement* p = element.FirstChildElement("p");
  const char* why = nullptr;
  if (!offsetsGood) {
    why = "an input without a good offset";
  } else if (inputs.positions.offset < 0) {
    why = "no VERTEX input";
  } else if (inputs.positions.accessor == nullptr) {
    why = "no positions";
  } else if (p == nullptr) {
    why = "no \"p\" list";
  } else if (!countFits || !m_sources.ClaimValues(values, "primitive")) {
    why = "a bad count";
  }
  std::vector<int32_t> indices;
  if (why == nullptr) {
    ParseIntListCounted(indices, ColladaText(p), static_cast<int32_t>(values));
    if (ReadsStripPerList(element, primitive, values)) {
      // As COLLADA writes them: count strips or fans, one "p" list each.
      // Meshes draw one primitive, so they become one triangle list.
      StripsAsTriangles(element, primitive, inputs.count, indices);
      primitive = kTriangleList;
    } else {
      NoteValuesPastTheStrip(id, element, primitive, values);
    }
    if (indices.empty()) why = "no index values";
  }
  if (why != nullptr) {
    LogFormat("ERROR: Collada geometry %s: a %s element with %s makes no mesh.", id,
              TString(element.Value()), TString(why));
    return false;
  }
  return BuildMesh(id, material, inputs, indices, primitive);
}

bool TColladaImporter::BuildMesh(const TString& name, const TString& material, const TInputSet& inputs,
                                 const std::vector<int32_t>& indices, int32_t primitive) {
  TInput shade = inputs.normals;
  const bool colored = inputs.normals.accessor == nullptr && inputs.colors.accessor != nullptr;
  if (colored) shade = inputs.colors;
  TInput texCoords;
  for (const auto& [set, input] : inputs.texCoords) {
    if (input.accessor != nullptr) {
      texCoords = input;
      break;
    }
  }
  const size_t n = static_cast<size_t>(inputs.count);
  // The index of an input for vertex v, kAbsent without the input; false
  // when the input's offset or index leaves its list or accessor.
  auto indexOf = [&](const TInput& input, size_t v, int32_t& index) {
    index = kAbsent;
    if (input.accessor == nullptr || input.offset < 0) return true;
    if (static_cast<size_t>(input.offset) >= n) return false;
    index = indices[v * n + static_cast<size_t>(input.offset)];
    return input.accessor->HasElement(index);
  };

  std::map<std::tuple<int32_t, int32_t, int32_t>, uint32_t> keys;
  TVertexOrigins origins;
  std::vector<TMeshVertex> lit;
  std::vector<TMeshColorVertex> colors;
  std::vector<uint32_t> meshIndices;
  const size_t vertexCount = indices.size() / n;
  meshIndices.reserve(vertexCount);
  for (size_t v = 0; v < vertexCount; ++v) {
    int32_t position = kAbsent;
    int32_t shading = kAbsent;
    int32_t texCoord = kAbsent;
    if (!indexOf(inputs.positions, v, position) || !indexOf(shade, v, shading) ||
        !indexOf(texCoords, v, texCoord)) {
      LogFormat("ERROR: Collada geometry %s: an index leaves its source; the element makes no mesh.", name);
      return false;
    }
    const auto [found, isNew] = keys.try_emplace({position, shading, texCoord}, static_cast<uint32_t>(keys.size()));
    if (isNew) {
      if (keys.size() > kMaxMeshVertices) {
        LogFormat("ERROR: Collada geometry %s: an element has more than 65536 vertices and makes no mesh.", name);
        return false;
      }
      origins[position].push_back(static_cast<int32_t>(found->second));
      const TColladaFloatAccessor* at = inputs.positions.accessor;
      const float x = m_unit * at->ValueAt(position, 0);
      const float y = m_unit * at->ValueAt(position, 1);
      const float z = m_unit * at->ValueAt(position, 2);
      auto shadeValue = [&](int k) { return shade.accessor ? shade.accessor->ValueAt(shading, k) : 0.0f; };
      auto texValue = [&](int k) { return texCoords.accessor ? texCoords.accessor->ValueAt(texCoord, k) : 0.0f; };
      if (colored) {
        TMeshColorVertex vertex;
        vertex.x = x;
        vertex.y = y;
        vertex.z = z;
        // Alpha stays 0: the colour's fourth component is not read.
        vertex.color = ColorChannel(shadeValue(0)) << 16 | ColorChannel(shadeValue(1)) << 8 | ColorChannel(shadeValue(2));
        vertex.u = texValue(0);
        vertex.v = texValue(1);
        colors.push_back(vertex);
      } else {
        TMeshVertex vertex;
        vertex.x = x;
        vertex.y = y;
        vertex.z = z;
        vertex.nx = shadeValue(0);
        vertex.ny = shadeValue(1);
        vertex.nz = shadeValue(2);
        vertex.u = texValue(0);
        // Without a second component v is 0, not 1.
        const bool hasV = texCoords.accessor && texCoords.accessor->componentOffsets.size() > 1;
        vertex.v = hasV ? 1.0f - texValue(1) : 0.0f;
        lit.push_back(vertex);
      }
    }
    meshIndices.push_back(found->second);
  }

  const std::shared_ptr<TMeshImpl> mesh = colored ? TMeshImpl::Make(name, std::move(colors), meshIndices, primitive)
                                                  : TMeshImpl::Make(name, std::move(lit), meshIndices, primitive);
  if (!mesh) return false;
  m_vertexOrigins[mesh] = std::move(origins);
  if (TAssetManager* manager = GetAssetManager()) manager->RegisterUnderFreeName(name, mesh, "_");
  m_geometryInstances[name].push_back(TColladaMeshInstance{mesh, material, TString(), TString()});
  meshes.PushBack(mesh);
  return true;
}

bool TColladaImporter::FindGeometryInstances(TInstanceList& target, const TString& geometryId) const {
  const auto found = m_geometryInstances.find(geometryId);
  if (found == m_geometryInstances.end()) return false;
  target.insert(target.end(), found->second.begin(), found->second.end());
  return true;
}

const TColladaImporter::TVertexOrigins* TColladaImporter::FindVertexOrigins(const std::shared_ptr<TMesh>& mesh) const {
  const auto found = m_vertexOrigins.find(mesh);
  return found == m_vertexOrigins.end() ? nullptr : &found->second;
}

}  // namespace RE50
