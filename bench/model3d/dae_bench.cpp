// A generated COLLADA file of 100,000 triangles (20 grid geometries with
// normals and texture coordinates): the whole import (parse and import)
// against TinyXML's parse alone of the same text, and against reading the
// converted L3D file through the engine's reader and making its meshes.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/xml_document.h"
#include "core/model3d/collada/collada_importer.h"
#include "core/model3d/collada/dae_file.h"
#include "core/model3d/l3d_reader.h"
#include "core/model3d/mesh.h"
#include "tools/dae2l3d/dae_converter.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr int kGeometries = 20;
// 2 × 50 × 50 = 5,000 triangles per geometry; with 20 geometries that is 100,000.
constexpr int kGrid = 50;  // 2 x 50 x 50 triangles per geometry

// Builds a source whose float_array holds count numbers; its accessor reports count / stride
// entries, e.g. 51 × 51 × 3 = 7,803 floats at stride 3 give 2,601 points.
std::string Floats(const std::string& id, const std::string& values, int count, int stride, const char* params) {
  return "<source id='" + id + "'><float_array id='" + id + "-a' count='" + std::to_string(count) + "'>" + values +
         "</float_array><technique_common><accessor source='#" + id + "-a' count='" + std::to_string(count / stride) +
         "' stride='" + std::to_string(stride) + "'>" + params + "</accessor></technique_common></source>\n";
}

// A 51 by 51 vertex grid lying in the plane z = g, every normal +Z, with texture coordinates
// spanning 0 to 1.
std::string GridGeometry(int g) {
  const int side = kGrid + 1;
  std::string positions, normals, uvs, p;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      positions += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(g) + " ";
      normals += "0 0 1 ";
      // x / 50 reaches 1.0 at the last column.
      uvs += std::to_string(x / float(kGrid)) + " " + std::to_string(y / float(kGrid)) + " ";
    }
  }
  for (int y = 0; y < kGrid; ++y) {
    for (int x = 0; x < kGrid; ++x) {
      // a is a cell's corner, b the vertex to its right, c the one a row up and d the diagonal;
      // the cell becomes triangles a, b, d and a, d, c.
      const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
      // Each index is written three times because the position, normal and texture inputs share
      // one stream at offsets 0, 1 and 2, giving 18 numbers per cell.
      for (int v : {a, b, d, a, d, c}) p += std::to_string(v) + " " + std::to_string(v) + " " + std::to_string(v) + " ";
    }
  }
  const std::string id = "grid" + std::to_string(g);
  const char* xyz = "<param name='X' type='float'/><param name='Y' type='float'/><param name='Z' type='float'/>";
  return "<geometry id='" + id + "'><mesh>" + Floats(id + "-pos", positions, side * side * 3, 3, xyz) +
         Floats(id + "-nrm", normals, side * side * 3, 3, xyz) +
         Floats(id + "-uv", uvs, side * side * 2, 2, "<param name='S' type='float'/><param name='T' type='float'/>") +
         "<vertices id='" + id + "-v'><input semantic='POSITION' source='#" + id + "-pos'/></vertices>" +
         "<triangles count='" + std::to_string(2 * kGrid * kGrid) + "'><input semantic='VERTEX' source='#" + id +
         "-v' offset='0'/><input semantic='NORMAL' source='#" + id + "-nrm' offset='1'/>" +
         "<input semantic='TEXCOORD' source='#" + id + "-uv' offset='2'/><p>" + p + "</p></triangles></mesh></geometry>\n";
}

// The text, and its conversion written as "big.l3d" in a temporary working folder.
class BigScene {
 public:
  // Builds the whole text, converts it to L3D in memory, then moves into a scratch folder and
  // writes the serialized bytes there as "big.l3d".
  BigScene() {
    m_text = "<?xml version='1.0'?><COLLADA><library_geometries>\n";
    for (int g = 0; g < kGeometries; ++g) m_text += GridGeometry(g);
    m_text += "</library_geometries></COLLADA>\n";
    RuZadidIzu::L3dFile file;
    bool imported = false;
    RE50::TString reason;
    RE50::ConvertDaeText(m_text, "big.dae", file, imported, reason);
    std::string bytes;
    file.SerializeToString(&bytes);
    m_folder = RE50::MakeScratchFolder("re50_dae_bench");
    std::filesystem::current_path(m_folder);
    std::ofstream("big.l3d", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ~BigScene() {
    // Leaves the scratch folder before removing it, since it is still the working directory.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(m_folder);
  }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
  std::string m_folder;
};

// Function-local static, so the costly generation and conversion happen once, on first use outside
// any timed loop.
BigScene& Big() {
  static BigScene scene;
  return scene;
}

void BM_ImportDae(benchmark::State& state) {
  const std::string& text = Big().Text();
  for (auto _ : state) {
    TiXmlDocument document;
    // The parse result goes on to FindColladaRoot, which returns null when the document is refused
    // and writes its reason to message.
    const bool parsed = RE50::ParseXmlText(document, text.c_str(), text.size(), TIXML_ENCODING_UTF8);
    RE50::TString message;
    const TiXmlElement* root = RE50::FindColladaRoot(document, parsed, "big.dae", &message);
    if (root == nullptr) {
      state.SkipWithError("the text was refused");
      // Stops the loop after the error, so no further iterations run on refused text.
      break;
    }
    const RE50::TColladaImporter importer("big", *root, RE50::TString(), static_cast<int64_t>(text.size()));
    if (!importer.Succeeded() || importer.meshes.Size() != kGeometries) state.SkipWithError("the import failed");
  }
  // Items are triangles, 100,000 per iteration, letting the three benchmarks compare as triangles
  // per second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGeometries * 2 * kGrid * kGrid);
}
BENCHMARK(BM_ImportDae)->Unit(benchmark::kMillisecond);

void BM_TinyXmlParseOnly(benchmark::State& state) {
  const std::string& text = Big().Text();
  for (auto _ : state) {
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    benchmark::DoNotOptimize(document.RootElement());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGeometries * 2 * kGrid * kGrid);
}
BENCHMARK(BM_TinyXmlParseOnly)->Unit(benchmark::kMillisecond);

void BM_LoadConvertedL3d(benchmark::State& state) {
  Big();
  // One document, reused by every Read in the loop.
  RE50::TL3dDocument document;
  for (auto _ : state) {
    if (!document.Read("::big.l3d")) {
      state.SkipWithError("the file was refused");
      break;
    }
    int made = 0;
    // Counts the meshes Create accepts; success needs one per geometry, 20 in all.
    for (const auto& message : document.File().meshes()) made += RE50::TMeshImpl::Create("big", message) ? 1 : 0;
    if (made != kGeometries) state.SkipWithError("meshes were refused");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGeometries * 2 * kGrid * kGrid);
}
BENCHMARK(BM_LoadConvertedL3d)->Unit(benchmark::kMillisecond);

}  // namespace
