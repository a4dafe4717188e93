#pragma once
#include <cstdint>
#include <memory>

#include "core/base/engine_string.h"
#include "core/files/file_data.h"

namespace RE50 {

// The engine's file handle. It owns one TFileData while open. Paths are
// virtual: "user:", "common:", "desktop:" name files below the special
// folders, "::" a literal path below the working folder, "buffer:" a fresh
// text buffer, and anything else a name of the asset index (a loose asset, a
// pack entry or a memory block). A handle is used by one thread at a time.
class TFile {
 public:
  TFile();
  ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  // Closes any file open before. Writing modes create the missing folders
  // below the user or the common folder first. A file on disk opened for
  // writing is replaced as a whole when it is closed.
  bool Open(const TString& path, int32_t mode);
  // False when a file written could not be kept; the old file is then
  // untouched and the log names it. True for every other close.
  bool Close();
  // Closes without keeping what was written: a file on disk stays as it was.
  void Discard();
  bool IsOpen() const { return m_data != nullptr; }

  // Forwards of TFileData. On a closed handle: Size 0, Tell -1, Read 0,
  // Write 0, IsEOF true, GetBuffer null; Seek and Unget do nothing.
  void Seek(int32_t offset, int32_t origin);
  int32_t Size();
  int32_t Tell();
  int32_t Read(void* buffer, int32_t count);
  int32_t Write(const void* buffer, int32_t count);
  void Unget();
  bool IsEOF();
  const void* GetBuffer();

 private:
  std::unique_ptr<TFileData> m_data;
};

// A new open handle, or null when the path does not open.
TFile* OpenFile(const TString& path, int32_t mode);
TFile* OpenFile(const char* path, int32_t mode);

// C-style functions for the libraries' glue (image decoders, the Lua loader,
// the Ogg reader, the XML loader). A null handle counts as a closed one.
// Closes and deletes the handle; false when a file written could not be kept.
bool FileClose(TFile* file);
void FileSeek(TFile* file, int32_t offset, int32_t origin);
int32_t FileTell(TFile* file);
int32_t FileRead(TFile* file, void* buffer, int32_t count);
int32_t FileWrite(TFile* file, const void* buffer, int32_t count);
bool FileEOF(TFile* file);
// The next byte (0 to 255), or -1 at the end of the file.
int FileGetc(TFile* file);
void FileUnget(TFile* file);
bool FileIsClosed(TFile* file);
// Reads one line of at most n - 1 bytes into buffer and terminates it; a
// carriage return and line feed pair is stored as one line feed. Answers a
// pointer to the terminating zero, or null when nothing was read because the
// file was at its end. A last line without a line feed is still a line.
char* FileGets(TFile* file, char* buffer, int32_t n);
// Writes the string's bytes without a terminator; answers the count.
int32_t FileWriteString(TFile* file, const TString& text);
// True when the system grants the access to a real path: mode 4 read, 6 read
// and write (the access(2) bits).
bool FileAccess(const TString& path, int32_t mode);
bool FileAccess(const char* path, int32_t mode);

// Writes a whole file for the player: the virtual path resolves for writing
// (missing folders below the user or common folder are made), and a file on
// disk is replaced atomically, so a failure leaves the old file as it was.
// False when the path does not resolve to a file on disk or a write fails
// (which is logged).
bool WriteFileReplacing(const TString& path, const void* bytes, size_t size);

}  // namespace RE50
