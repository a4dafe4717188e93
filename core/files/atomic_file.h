#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace RE50 {

// Replaces a file on disk so that a full disk, a crash or a kill at any
// moment leaves either the old file or the new one, never half of either.
// The bytes go to a temporary file beside the target; Commit checks every
// write, flushes, syncs and closes it, renames it over the target and syncs
// the folder. A writer destroyed without a successful Commit removes its
// temporary file and leaves the target untouched.
//
// Every failure writes one line "ERROR: could not save <target>: <reason>"
// to the engine log (LogOnce: the same failure of the same file again is
// counted, and the count written at exit); later calls then do nothing and
// answer false.
class TAtomicFileWriter {
 public:
  // target is a path on disk (already resolved); mode is given to a new file
  // and to the replacement (an existing file's mode is not kept, so a file
  // that holds secrets can be tightened by writing it again).
  explicit TAtomicFileWriter(std::string target, mode_t mode = 0644);
  ~TAtomicFileWriter();
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

  // Creates the temporary file. The folder must exist.
  bool Open();
  // Appends the bytes; every byte must reach the file.
  bool Write(const void* bytes, size_t size);
  // Flushes, syncs, closes and renames over the target.
  bool Commit();
  // Removes the temporary file; the target stays as it was.
  void Abandon();

  bool IsOpen() const { return m_fd >= 0; }
  bool Failed() const { return m_failed; }
  const std::string& Target() const { return m_target; }
  const std::string& TemporaryPath() const { return m_temporary; }

 private:
  bool Fail(const char* step, int error);

  std::string m_target;
  std::string m_temporary;
  mode_t m_mode;
  int m_fd = -1;
  bool m_failed = false;
};

// One call for a whole block of bytes: Open, Write, Commit.
bool WriteFileAtomically(const std::string& target, const void* bytes, size_t size, mode_t mode = 0644);

}  // namespace RE50
