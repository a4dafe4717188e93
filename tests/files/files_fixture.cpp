/*
 * Gives every file test its own scratch folder as the working folder and a fresh environment, and
 * removes both again afterwards. SetUp points HOME and the XDG variables inside the folder, then
 * empties the name map, hidden names, settings and roots and sends the log there. TearDown runs
 * the same resets, returns to the previous folder, restores owner permissions and deletes the
 * tree. The free helpers build "ZTPK" packs and "ZXML" blobs byte by byte, so tests can write
 * exact, and deliberately damaged, inputs.
 */
#include "tests/files/files_fixture.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/engine_string.h"
#include "core/files/name_map.h"
#include "core/log/log.h"
#include "core/settings/settings.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {

void FilesTest::SetUp() {
  m_root = MakeScratchFolder("re50_files");
  ASSERT_FALSE(m_root.empty());
  // Saved so TearDown can return here before it deletes m_root.
  m_previousFolder = std::filesystem::current_path().string();
  // From here on, relative paths given to WriteFile, ReadFile and the "::assets/..." mounts land
  // inside the scratch folder.
  ASSERT_EQ(::chdir(m_root.c_str()), 0);
  ::setenv("HOME", Path("home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", Path("home/.local/share").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", Path("home/.config").c_str(), 1);
  ::setenv("XDG_DATA_DIRS", Path("system/share").c_str(), 1);
  // Only "home" itself is created; the XDG folders below it are left for the code under test to
  // make.
  std::filesystem::create_directories(Path("home"));
  ClearNameMap();
  HideNames("-*", true);
  ClearConfig();
  SetFileRoots(TString(), TString(), TString());
  // LogText reads m_root + "/logfile.txt", so the prefix needs its trailing slash.
  SetLogDirectory(TString((m_root + "/").c_str()));
}

void FilesTest::TearDown() {
  // The log is detached first so that nothing writes into the folder that is about to be removed.
  SetLogDirectory(TString());
  ClearNameMap();
  HideNames("-*", true);
  ClearConfig();
  SetFileRoots(TString(), TString(), TString());
  ASSERT_EQ(::chdir(m_previousFolder.c_str()), 0);
  // Tests may leave folders without permissions; give them back first.
  std::error_code error;
  // The error_code overloads and skip_permission_denied keep the walk from throwing on folders a
  // test made unreadable.
  for (auto it = std::filesystem::recursive_directory_iterator(
           m_root, std::filesystem::directory_options::skip_permission_denied, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // permissions() follows symlinks by default, so changing a link would change its target, which
    // may lie outside the scratch folder.
    if (!it->is_symlink()) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
    }
  }
  // Failures are swallowed through error; a folder that cannot be removed does not fail the test.
  std::filesystem::remove_all(m_root, error);
}

void FilesTest::WriteFile(const std::string& relative, const std::string& bytes) const {
  std::filesystem::path path(relative);
  // A bare file name has no parent, and create_directories is not called for it.
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path());
  }
  // trunc replaces any earlier content completely, so a test can rewrite the same path with a
  // shorter file.
  std::ofstream out(relative, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string FilesTest::ReadFile(const std::string& relative) const {
  std::ifstream in(relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string FilesTest::LogText() const { return ReadFile(m_root + "/logfile.txt"); }

void FilesTest::UseTestRoots() {
  for (const char* folder : {"user", "common", "desktop"}) {
    std::filesystem::create_directories(Path(folder));
  }
  SetFileRoots(TString(Path("user").c_str()), TString(Path("common").c_str()),
               TString(Path("desktop").c_str()));
}

bool FilesTest::AsUnprivilegedUser(const std::function<bool()>& check) {
  // Without root the current user already lacks special rights, so check runs in this process and
  // sees its state directly.
  if (::geteuid() != 0) {
    return check();
  }
  ::chmod(m_root.c_str(), 0755);
  pid_t child = ::fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // setgid must come first, because once setuid drops root the process may no longer change its
    // group; exit code 2 marks this failure, apart from the check's own 1.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(2);
    }
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Only a failed switch exits with 2; a child killed by a signal also fails this expectation
  // because WIFEXITED is false.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not become nobody";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Location(const char* key) {
  auto it = GetNameMap().find(key);
  return it == GetNameMap().end() ? std::string() : std::string(it->second.CStr());
}

// Example: 0x01020304 gives the bytes 04 03 02 01.
std::string LittleEndian32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) {
    bytes[static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  return bytes;
}

std::string BuildPack(const std::vector<TPackFixtureEntry>& entries) {
  // Records are laid out as one byte of name length, the name, a 32-bit offset and a 32-bit size,
  // after 8 bytes of magic and count. For "one.txt" and "two.txt" that gives 8 + 16 + 16 = 40.
  size_t directorySize = 8;
  for (const TPackFixtureEntry& entry : entries) {
    directorySize += 1 + entry.name.size() + 8;
  }
  std::string pack = "ZTPK" + LittleEndian32(static_cast<uint32_t>(entries.size()));
  std::string data;
  for (const TPackFixtureEntry& entry : entries) {
    // Name lengths above 255 are truncated by this cast.
    pack += static_cast<char>(entry.name.size());
    pack += entry.name;
    // Offsets are counted from the start of the file: with the two records above and 3-byte data,
    // the offsets are 40 and 43.
    pack += LittleEndian32(static_cast<uint32_t>(directorySize + data.size()));
    pack += LittleEndian32(static_cast<uint32_t>(entry.bytes.size()));
    data += entry.bytes;
  }
  return pack + data;
}

std::string BuildCompressedXml(const std::string& text, int64_t claimedPlainSize) {
  uLongf length = compressBound(static_cast<uLong>(text.size()));
  std::string stream(length, '\0');
  compress(reinterpret_cast<Bytef*>(stream.data()), &length, reinterpret_cast<const Bytef*>(text.data()),
           static_cast<uLong>(text.size()));
  // compressBound only reserves the worst case, so the buffer is shrunk to the length compress
  // reports.
  stream.resize(length);
  // A negative claim stores the real text size; any other value lets a test write a header that
  // lies.
  uint32_t plain = claimedPlainSize >= 0 ? static_cast<uint32_t>(claimedPlainSize)
                                         : static_cast<uint32_t>(text.size());
  return "ZXML" + LittleEndian32(static_cast<uint32_t>(stream.size())) + LittleEndian32(plain) + stream;
}

}  // namespace RE50
