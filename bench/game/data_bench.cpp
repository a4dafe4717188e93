// The level table reads the whole level file for every lookup: the last of
// 500 levels against TinyXML's parse alone of the same text. The player's
// text with 30 plans written and read back against TinyXML alone printing
// and parsing that document.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/files/asset_index.h"
#include "core/files/name_map.h"
#include "core/files/xml_document.h"
#include "game/data/level_table.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr int kLevels = 500;
constexpr int kPlans = 30;

// One value per slot of a 15 x 15 grid: "3" then 224 of ",1". Every level shares it and differs
// only in its name, so "level499" is the last element in the file.
std::string LevelFileText() {
  std::string mask;
  for (int cell = 0; cell < 15 * 15; ++cell) {
    mask += cell == 0 ? "3" : ",1";
  }
  std::string text = "<?xml version=\"1.0\"?>\n<levels>\n";
  for (int i = 0; i < kLevels; ++i) {
    text += "  <level name=\"level" + std::to_string(i) +
            "\" x=\"0\" y=\"0\" w=\"800\" h=\"600\" music=\"lair\" bg=\"bg/lair\" image=\"img/lair\""
            " gridx=\"25\" gridy=\"25\" gridw=\"15\" gridh=\"15\" blocksize=\"36\" time=\"180\" mask=\"" +
            mask +
            "\">\n    <upgrades active=\"2\"><upgrade name=\"hammer\" token=\"hammercharge\" odds=\"4\"/>"
            "<upgrade name=\"clock\" token=\"clockcharge\" odds=\"3\"/></upgrades>\n    <tokens>"
            "<token name=\"chemical\" odds=\"30\"/><token name=\"monster\" odds=\"30\"/>"
            "<token name=\"mechanical\" odds=\"30\"/><token name=\"coins\" odds=\"20\"/>"
            "<token name=\"wildcard\" odds=\"2\"/></tokens>\n  </level>\n";
  }
  return text + "</levels>\n";
}

// Thirty plans "plan0" to "plan29", each with five lives and the single level "a".
std::string PlanFileText() {
  std::string text = "<plans>";
  for (int i = 0; i < kPlans; ++i) {
    text += "<plan id=\"plan" + std::to_string(i) + "\" lives=\"5\"><levels><level>a</level></levels></plan>";
  }
  return text + "</plans>";
}

// The data files in a temporary working folder, indexed as the game's
// assets, and the plan table with every plan part way through.
class DataOnDisk {
 public:
  // The order matters: the files are written before the folder is scanned, and the scan comes
  // after the locks are set up, so that the tables created next resolve "data/..." names to these
  // files.
  DataOnDisk() {
    m_folder = RE50::MakeScratchFolder("re50_data_bench");
    std::filesystem::current_path(m_folder);
    std::filesystem::create_directories("assets/data");
    m_levelText = LevelFileText();
    std::ofstream("assets/data/leveldata.xml") << m_levelText;
    std::ofstream("assets/data/plandata.xml") << PlanFileText();
    RE50::InitFileSystemLocks();
    RE50::ScanAssetFolder("assets", RE50::TString());
    TLevelTable::Create("data/leveldata.xml");
    TPlanTable* plans = TPlanTable::Load("data/plandata.xml", nullptr);
    // The first fifteen plans get state 2 and the rest 0, with score 1000 * i, next level i % 4,
    // component counts i + code and three parts each, so that each plan has values to write.
    for (int i = 0; i < plans->Size(); ++i) {
      TPlanDefinition& plan = *plans->At(i);
      plan.SetState(i < kPlans / 2 ? 2 : 0);
      plan.SetScore(1000 * i);
      plan.SetNextLevel(i % 4);
      for (int32_t code = 0; code < kComponentCount; ++code) {
        plan.SetComponentCount(code, i + code);
      }
      plan.AddPart("ray");
      plan.AddPart("dome");
      plan.AddPart("tower");
    }
    // The player data comes last, after the plan table it is written alongside.
    CreatePlayerData()->SetLives(12);
  }
  ~DataOnDisk() {
    // Torn down in reverse order of creation before the folder is removed.
    DestroyPlayerData();
    DestroyPlanTable();
    DestroyLevelTable();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(m_folder);
  }
  const std::string& LevelText() const { return m_levelText; }

 private:
  std::string m_folder;
  std::string m_levelText;
};

// Built on first use and shared by every benchmark in the file.
DataOnDisk& Data() {
  static DataOnDisk data;
  return data;
}

void BM_GetLastOf500Levels(benchmark::State& state) {
  Data();
  const RE50::TString name = "level499";
  for (auto _ : state) {
    std::unique_ptr<TLevelDefinition> level = GetLevelTable()->GetLevel(name);
    benchmark::DoNotOptimize(level.get());
  }
  // Every lookup is counted as the whole level text, since the table reads the file for each one.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Data().LevelText().size()));
}
BENCHMARK(BM_GetLastOf500Levels)->Unit(benchmark::kMillisecond);

// The same text parsed from memory, with neither the file layer nor the walk to the level.
void BM_TinyXmlParseOf500Levels(benchmark::State& state) {
  const std::string& text = Data().LevelText();
  for (auto _ : state) {
    TiXmlDocument document;
    document.Parse(text.c_str());
    benchmark::DoNotOptimize(document.RootElement());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TinyXmlParseOf500Levels)->Unit(benchmark::kMillisecond);

// The file layer's share of the lookup: the same file loaded and parsed
// without the walk to the level.
void BM_LoadXmlFileOf500Levels(benchmark::State& state) {
  Data();
  for (auto _ : state) {
    TiXmlDocument document;
    RE50::LoadXmlFile(document, "data/leveldata.xml");
    benchmark::DoNotOptimize(document.RootElement());
  }
}
BENCHMARK(BM_LoadXmlFileOf500Levels)->Unit(benchmark::kMillisecond);

void BM_PlayerDataWriteRead30Plans(benchmark::State& state) {
  Data();
  TPlayerData& player = *GetPlayerData();
  RE50::TString text;
  // Each iteration writes the player's text into the same string and reads it back; the counter
  // reports the byte length left after the last iteration.
  for (auto _ : state) {
    player.Write(text);
    player.Read(text);
  }
  state.counters["bytes"] = static_cast<double>(text.ByteLength());
}
BENCHMARK(BM_PlayerDataWriteRead30Plans)->Unit(benchmark::kMicrosecond);

// The source document is built once, outside the timed loop, from the player's own written text,
// so each iteration times only TinyXML's printing and reparsing of it.
void BM_TinyXmlPrintParse30Plans(benchmark::State& state) {
  Data();
  RE50::TString written;
  GetPlayerData()->Write(written);
  TiXmlDocument source;
  source.Parse(written.CStr());
  for (auto _ : state) {
    TiXmlPrinter printer;
    source.Accept(&printer);
    TiXmlDocument parsed;
    parsed.Parse(printer.CStr());
    benchmark::DoNotOptimize(parsed.RootElement());
  }
}
BENCHMARK(BM_TinyXmlPrintParse30Plans)->Unit(benchmark::kMicrosecond);

}  // namespace
