#pragma once
#include <string>

#include "tests/files/files_fixture.h"

namespace RE50 {

// Runs in a fresh working folder with an empty file index; files written
// with WriteAsset are found under their asset names ("data/tokens.xml"), as
// the game finds them. Every game-data singleton is destroyed afterwards.
class GameDataTest : public FilesTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes "assets/<name>" and indexes the asset folder again.
  void WriteAsset(const std::string& name, const std::string& text);
};

}  // namespace RE50
