#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/base/engine_string.h"

namespace RE50 {

class TAtomicFileWriter;

// Seek origins of TFileData. Not the C library's order: 0 is the current
// position, 1 the start, 2 the end.
enum TSeekOrigin : int32_t {
  kSeekCurrent = 0,
  kSeekStart = 1,
  kSeekEnd = 2,
};

// Open modes. Any mode below kOpenWrite counts as reading.
enum TOpenMode : int32_t {
  kOpenRead = 0,
  kOpenWrite = 1,      // create or truncate
  kOpenAppend = 2,
  kOpenReadWrite = 3,  // an existing file
};

// The abstract file: one interface over a file on disk, a pack entry, a block
// of memory and a growable text buffer. Operations on a closed object answer
// 0 (or null, or do nothing).
class TFileData {
 public:
  virtual ~TFileData() = default;

  // Opens the location named by a resolved name; true on success.
  virtual bool Open(const TString& name, int32_t mode) = 0;
  // Closes; the object may be opened again. False when what was written could
  // not be kept (the failure is logged); reading kinds always answer true.
  virtual bool Close() = 0;
  // Closes and drops what was written: a file on disk keeps its old bytes.
  virtual void Discard() { Close(); }
  // Steps back one byte, so that the last byte read is read again.
  virtual void Unget() = 0;
  virtual void Seek(int32_t offset, int32_t origin) = 0;
  virtual int32_t Size() = 0;
  virtual int32_t Tell() = 0;
  // Copies up to count bytes; answers the number copied.
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  // Answers the number of bytes written.
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  virtual bool IsEOF() = 0;
  // The whole contents in memory, or null.
  virtual const void* GetBuffer() { return nullptr; }
};

// A file on disk read through a C library stream. Writing modes are served by
// TDiskSaveData, so a file on disk is never changed in place.
class TDiskFileData final : public TFileData {
 public:
  TDiskFileData() = default;
  ~TDiskFileData() override;
  TDiskFileData(const TDiskFileData&) = delete;
  TDiskFileData& operator=(const TDiskFileData&) = delete;

  // Reads the file ("rb" whatever the mode). A directory never opens.
  bool Open(const TString& name, int32_t mode) override;
  bool Close() override;
  void Unget() override;
  void Seek(int32_t offset, int32_t origin) override;
  int32_t Size() override;
  int32_t Tell() override;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  // The stream's end-of-file indicator, set by a read that hit the end.
  bool IsEOF() override;

 private:
  std::FILE* m_stream = nullptr;
  int32_t m_lastByte = -1;  // kept for Unget; -1 = none
};

// The kinds that hold their bytes in memory (text buffer, pack entry, memory
// block) share one window on a byte range: a position inside it and an
// end-of-file flag set when a read asked for more than was left.
class TByteRangeData : public TFileData {
 public:
  // Steps back one byte and clears the flag; at position 0 the position goes
  // to the end (the unsigned rule of Seek).
  void Unget() override;
  // Origin 0 adds, 1 sets, 2 counts from the end, any other keeps the
  // position. A position before the start or past the end becomes the size
  // (compared as an unsigned number); one inside clears the flag.
  void Seek(int32_t offset, int32_t origin) override;
  int32_t Size() override { return m_size; }
  int32_t Tell() override { return m_position; }
  // Copies the smaller of count and what is left; asking for more sets the
  // flag.
  int32_t Read(void* buffer, int32_t count) override;
  bool IsEOF() override { return m_eof; }

 protected:
  // Points the window at a new range, at position 0 with the flag clear.
  void SetRange(const void* bytes, int32_t size);
  // No range: size and position 0, the flag set.
  void ClearRange();
  // Copies count bytes in at the position and moves it past them; the data
  // grows when they reach past its end. buffer and capacity are the kind's
  // own block (grown here). 0 when sizes would pass 32 bits or memory ends.
  int32_t WriteInto(char*& buffer, int32_t& capacity, const void* bytes, int32_t count);

  const char* m_bytes = nullptr;
  int32_t m_size = 0;
  int32_t m_position = 0;
  bool m_eof = true;
};

// The "buffer:" file: a growable block of bytes in memory, not terminated.
class TStringFileData final : public TByteRangeData {
 public:
  TStringFileData() = default;
  ~TStringFileData() override;
  TStringFileData(const TStringFileData&) = delete;
  TStringFileData& operator=(const TStringFileData&) = delete;

  // Succeeds whatever the name.
  bool Open(const TString& name, int32_t mode) override;
  bool Close() override;
  // Grows the buffer as needed, wherever the position is.
  int32_t Write(const void* buffer, int32_t count) override;
  const void* GetBuffer() override { return m_buffer; }

  int32_t Capacity() const { return m_capacity; }

 private:
  int32_t m_mode = 0;
  char* m_buffer = nullptr;
  int32_t m_capacity = 0;
};

// A file on disk opened for writing (modes 1 write, 2 append, 3 read and
// write). The bytes are gathered in memory (append and read-write start from
// the file's contents) and Close replaces the file atomically: a full disk,
// a crash or a kill leaves the old file or the new one, never half of
// either, and a failure is logged with the file's name and answered false.
// The temporary file is made at Open, so a folder that cannot be written
// fails the open.
class TDiskSaveData final : public TByteRangeData {
 public:
  TDiskSaveData();
  ~TDiskSaveData() override;
  TDiskSaveData(const TDiskSaveData&) = delete;
  TDiskSaveData& operator=(const TDiskSaveData&) = delete;

  bool Open(const TString& name, int32_t mode) override;
  // Writes the file; false (and one log line) when it could not be kept.
  bool Close() override;
  void Discard() override;
  // In append mode every write goes to the end, as with the C library's "a".
  int32_t Write(const void* buffer, int32_t count) override;

 private:
  std::unique_ptr<TAtomicFileWriter> m_writer;
  int32_t m_mode = 0;
  char* m_buffer = nullptr;
  int32_t m_capacity = 0;
};

}  // namespace RE50
