#pragma once
#include <cstdint>
#include <cstdio>

#include "core/base/engine_string.h"

namespace RE50 {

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
  // Closes; the object may be opened again.
  virtual void Close() = 0;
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

// A file on disk through a C library stream.
class TDiskFileData final : public TFileData {
 public:
  TDiskFileData() = default;
  ~TDiskFileData() override;
  TDiskFileData(const TDiskFileData&) = delete;
  TDiskFileData& operator=(const TDiskFileData&) = delete;

  // Modes: 1 "wb", 2 "ab", 3 "rb+", any other "rb". A directory never opens.
  bool Open(const TString& name, int32_t mode) override;
  void Close() override;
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
  void Close() override;
  // Grows the buffer as needed, wherever the position is.
  int32_t Write(const void* buffer, int32_t count) override;
  const void* GetBuffer() override { return m_buffer; }

  int32_t Capacity() const { return m_capacity; }

 private:
  int32_t m_mode = 0;
  char* m_buffer = nullptr;
  int32_t m_capacity = 0;
};

}  // namespace RE50
