// The metrics records of whole runs of the engine demo, started the way the
// program starts, with "scoutlook" on in its settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "game/demo/demo_game.h"
#include "platform/platform.h"
#include "tests/engine/engine_fixture.h"

namespace RE50 {
namespace {

std::vector<std::string> RecordNames(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end - start);
    names.push_back(line.substr(0, line.find(',')));
  }
  return names;
}

uint32_t PlayTime(const std::string& bytes) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4 && i < bytes.size(); ++i) {
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return value;
}

// Runs the demo until it has drawn a few frames, then closes its window.
int32_t RunDemo() {
  bool closeSent = false;
  GameRecord().onUpdate = [&] {
    if (!closeSent && DemoFramesDrawn() >= 3) {
      closeSent = true;
      THostMessage close;
      close.kind = THostMessageKind::Close;
      GetEngine()->GetPlatform()->HandleHostMessage(close);
    }
  };
  auto update = [](float elapsed) {
    DemoUpdate(elapsed);
    GameRecord().onUpdate();
  };
  return EngineMain("", 1, &DemoInit, &DemoEvent, &DemoDraw, update, &DemoShutdown, true);
}

TEST_F(EngineTest, DemoRunsWriteTheirSessionRecordSpecificationsAndPlayTime) {
  WriteFile(AssetsFolder() / "settings.xml", "<settings><scoutlook>1</scoutlook></settings>");
  std::vector<uint32_t> playTimes;
  for (int run = 0; run < 2; ++run) {
    LoadSettings();
    ASSERT_EQ(RunDemo(), 0);
    playTimes.push_back(PlayTime(ReadFile(UserFolder() / "time.dat")));
  }
  const std::string metrics = ReadFile(UserFolder() / "metrics.txt");
  EXPECT_EQ(RecordNames(metrics), (std::vector<std::string>{"SessionData", "ComputerSpecFields", "ComputerSpecs",
                                                            "SessionData", "ComputerSpecFields", "ComputerSpecs"}))
      << metrics;
  // The version, the whole seconds the run took, the frames it drew.
  const std::string first = metrics.substr(0, metrics.find("\r\n"));
  EXPECT_EQ(std::count(first.begin(), first.end(), ','), 6) << first;
  EXPECT_GE(std::stoi(first.substr(first.rfind(',') + 1)), 3) << first;
  EXPECT_NE(metrics.find("\"MaxTextureSize\""), std::string::npos) << "the platform's specifications";
  ASSERT_EQ(playTimes.size(), 2u);
  EXPECT_GT(playTimes[0], 0u);
  EXPECT_GT(playTimes[1], playTimes[0]) << "the second run adds to the first";
}

}  // namespace
}  // namespace RE50
