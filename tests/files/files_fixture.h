#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace RE50 {

// Every file test runs in a fresh temporary working folder, with HOME and the
// XDG variables pointing inside it, so nothing touches the real home folder.
// The name map, hidden names, settings and roots start empty; the log goes to
// the test's folder.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // An absolute path below the test's folder.
  std::string Path(const std::string& relative) const { return m_root + "/" + relative; }
  // Writes bytes to a path relative to the working folder, making folders.
  void WriteFile(const std::string& relative, const std::string& bytes) const;
  std::string ReadFile(const std::string& relative) const;
  // The log's text so far.
  std::string LogText() const;
  // Makes "user", "common" and "desktop" below the test folder the roots.
  void UseTestRoots();
  // Runs check as a user without special rights and answers its result: in a
  // child process as "nobody" when the tests run as root (root may write any
  // file), else in place. The test folder is opened for reading to all.
  bool AsUnprivilegedUser(const std::function<bool()>& check);

  std::string m_root;

 private:
  std::string m_previousFolder;
};

// The name map's location for a key, "" when the key is absent.
std::string Location(const char* key);

struct TPackFixtureEntry {
  std::string name;
  std::string bytes;
};

// A "ZTPK" pack holding the entries, the data laid out after the records.
std::string BuildPack(const std::vector<TPackFixtureEntry>& entries);
// A "ZXML" file of the text; the header's plain size can be set apart from
// the real one.
std::string BuildCompressedXml(const std::string& text, int64_t claimedPlainSize = -1);
std::string LittleEndian32(uint32_t value);

}  // namespace RE50
