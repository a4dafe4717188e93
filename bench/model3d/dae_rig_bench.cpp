// A generated COLLADA rig (20,000 skin positions with four influences each,
// a chain of 60 joints, 240 keys a channel): the whole import (parse, skin,
// skeleton, animation) against TinyXML's parse alone of the same text.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <string>

#include "core/files/xml_document.h"
#include "core/model3d/collada/collada_importer.h"
#include "core/model3d/collada/dae_file.h"
#include "tools/dae2l3d/dae_sample.h"

namespace {

const std::string& RigText() {
  static const std::string text = [] {
    RE50::TSampleRigShape shape;
    shape.segments = 20;
    shape.rings = 1000;
    shape.bones = 60;
    shape.keys = 240;
    shape.influences = 4;
    shape.seconds = 8.0;
    return RE50::SampleRigDae(shape);
  }();
  return text;
}

constexpr int64_t kPositions = 20000;

void BM_ImportRig(benchmark::State& state) {
  const std::string& text = RigText();
  for (auto _ : state) {
    TiXmlDocument document;
    const bool parsed = RE50::ParseXmlText(document, text.c_str(), text.size(), TIXML_ENCODING_UTF8);
    RE50::TString message;
    const TiXmlElement* root = RE50::FindColladaRoot(document, parsed, "rig.dae", &message);
    if (root == nullptr) {
      state.SkipWithError("the text was refused");
      break;
    }
    const RE50::TColladaImporter importer("rig", *root, RE50::TString(), static_cast<int64_t>(text.size()));
    // The plain mesh and its skin, the model and the animation.
    if (!importer.Succeeded() || importer.meshes.Size() != 2 || importer.models.Size() != 1 ||
        importer.animations.Size() != 1) {
      state.SkipWithError("the import failed");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPositions);
  state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ImportRig)->Unit(benchmark::kMillisecond);

void BM_TinyXmlParseRigOnly(benchmark::State& state) {
  const std::string& text = RigText();
  for (auto _ : state) {
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    benchmark::DoNotOptimize(document.RootElement());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPositions);
}
BENCHMARK(BM_TinyXmlParseRigOnly)->Unit(benchmark::kMillisecond);

}  // namespace
