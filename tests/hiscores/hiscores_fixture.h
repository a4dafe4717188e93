#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/cipher/cipher.h"
#include "core/files/name_map.h"
#include "core/hiscores/hiscores.h"
#include "core/log/log.h"
#include "core/settings/settings.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {

// A hiscore file's bytes made the way the format says, independently of the
// client: the text and its NUL enciphered, then the enciphered CRC-32 of that.
inline std::string SealHiscoreText(const std::string& text, const char* key) {
  TCipher cipher(key);
  const int length = static_cast<int>(text.size()) + 1;
  std::string body(static_cast<size_t>(cipher.Encrypt(text.c_str(), length, nullptr, 0, false)), '\0');
  cipher.Encrypt(text.c_str(), length, body.data(), static_cast<int>(body.size()), false);
  const uint32_t sum = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  const unsigned char sumBytes[4] = {static_cast<unsigned char>(sum), static_cast<unsigned char>(sum >> 8),
                                     static_cast<unsigned char>(sum >> 16), static_cast<unsigned char>(sum >> 24)};
  std::string trailer(8, '\0');
  cipher.Encrypt(sumBytes, 4, trailer.data(), 8, false);
  return body + trailer;
}

// A hiscore client's world of its own: a temporary folder holding the user
// folder ("user:") and the log, the key and the game's version set.
class HiscoresFixture : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "c2VjcmV0a2V5MTI=";

  void SetUp() override {
    root_ = MakeScratchFolder("re50-hiscores");
    ASSERT_FALSE(root_.empty());
    std::filesystem::create_directories(UserFolder());
    SetFileRoots(UserFolder().c_str(), UserFolder().c_str(), UserFolder().c_str());
    SetLogDirectory(root_.c_str());
    SetConfig("encryptionkey", kKey);
    SetConfig("version", "1.0");
  }
  void TearDown() override {
    SetLogDirectory("");
    // The name map remembers where "user:" names were resolved.
    ClearNameMap();
    ClearConfig();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::filesystem::path UserFolder() const { return root_ / "user"; }
  std::filesystem::path FilePath() const { return UserFolder() / "hiscore.dat"; }
  std::string Log() const { return ReadBytes(root_ / "logfile.txt"); }

  std::unique_ptr<TZtHiscores> Make(const char* user = "ann", const char* mode = "classic") {
    auto hiscores = std::make_unique<TZtHiscores>(true);
    hiscores->SetOption(TZtHiscores::kOptionUser, user);
    hiscores->SetOption(TZtHiscores::kOptionGameMode, mode);
    return hiscores;
  }

  std::filesystem::path root_;
};

}  // namespace RE50
