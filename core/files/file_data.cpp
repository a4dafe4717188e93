/*
 * Implements the file data kinds. TDiskFileData reads a disk file through a C stream.
 * TByteRangeData holds the read, seek and growth logic over a byte range shared by the buffer
 * kinds. TStringFileData keeps written bytes in a malloc'd buffer. TDiskSaveData gathers the whole
 * file in memory, preloading the old contents for append and read-write, and hands the bytes to a
 * TAtomicFileWriter on Close, so the target changes only then.
 */
#include "core/files/file_data.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/files/atomic_file.h"
#include "core/log/log.h"

namespace RE50 {
namespace {

// ftell answers -1 on failure, which becomes 0; sizes beyond 32 bits stop at INT32_MAX.
int32_t ClampToInt32(long value) {
  if (value < 0) {
    return 0;
  }
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

}  // namespace

// ---- TDiskFileData ----

TDiskFileData::~TDiskFileData() { Close(); }

bool TDiskFileData::Open(const TString& name, int32_t mode) {
  Close();
  if (name.IsEmpty()) {
    return false;
  }
  // The C library opens a folder for reading here; the engine's files never
  // name one.
  struct stat info;
  if (::stat(name.CStr(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return false;
  }
  (void)mode;
  // Every mode opens read-only: this kind serves reads, and its Write answers 0.
  m_stream = std::fopen(name.CStr(), "rb");
  m_lastByte = -1;
  return m_stream != nullptr;
}

bool TDiskFileData::Close() {
  if (m_stream != nullptr) {
    std::fclose(m_stream);
    m_stream = nullptr;
  }
  m_lastByte = -1;
  return true;
}

void TDiskFileData::Unget() {
  // Only the last byte of the latest Read is remembered, so one Unget is possible per Read.
  if (m_stream != nullptr && m_lastByte >= 0) {
    std::ungetc(m_lastByte, m_stream);
    m_lastByte = -1;
  }
}

void TDiskFileData::Seek(int32_t offset, int32_t origin) {
  if (m_stream == nullptr) {
    return;
  }
  int whence = origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : SEEK_SET;
  std::fseek(m_stream, offset, whence);
}

int32_t TDiskFileData::Size() {
  if (m_stream == nullptr) {
    return 0;
  }
  long here = std::ftell(m_stream);
  std::fseek(m_stream, 0, SEEK_END);
  long size = std::ftell(m_stream);
  // Size moves to the end to measure, then goes back, so the read position is unchanged.
  std::fseek(m_stream, here, SEEK_SET);
  return ClampToInt32(size);
}

int32_t TDiskFileData::Tell() { return m_stream == nullptr ? 0 : ClampToInt32(std::ftell(m_stream)); }

int32_t TDiskFileData::Read(void* buffer, int32_t count) {
  if (m_stream == nullptr || count <= 0) {
    return 0;
  }
  size_t copied = std::fread(buffer, 1, static_cast<size_t>(count), m_stream);
  if (copied > 0) {
    m_lastByte = static_cast<unsigned char>(static_cast<const char*>(buffer)[copied - 1]);
  }
  return static_cast<int32_t>(copied);
}

int32_t TDiskFileData::Write(const void*, int32_t) { return 0; }

bool TDiskFileData::IsEOF() { return m_stream == nullptr || std::feof(m_stream) != 0; }

// ---- TByteRangeData ----

void TByteRangeData::Unget() {
  Seek(-1, kSeekCurrent);
  // Clearing the end flag lets the byte stepped back over be read again.
  m_eof = false;
}

void TByteRangeData::Seek(int32_t offset, int32_t origin) {
  // 64-bit arithmetic: a large offset must clamp, not wrap.
  int64_t target = m_position;
  if (origin == kSeekCurrent) {
    target += offset;
  } else if (origin == kSeekStart) {
    target = offset;
  } else if (origin == kSeekEnd) {
    target = static_cast<int64_t>(m_size) + offset;
  }
  // An out-of-range target puts the position at the end and keeps the end flag. For a size of 10,
  // Seek(20, kSeekStart) leaves the position at 10.
  if (target < 0 || target > m_size) {
    m_position = m_size;
  } else {
    m_position = static_cast<int32_t>(target);
    m_eof = false;
  }
}

int32_t TByteRangeData::Read(void* buffer, int32_t count) {
  if (count <= 0) {
    return 0;
  }
  int32_t left = m_size - m_position;
  int32_t copied = count;
  // For a size of 10, position 8 and count 5, two bytes are copied and the end flag is set.
  if (copied > left) {
    m_eof = true;
    copied = left;
  }
  if (copied > 0) {
    std::memcpy(buffer, m_bytes + m_position, static_cast<size_t>(copied));
    m_position += copied;
  }
  return copied;
}

void TByteRangeData::SetRange(const void* bytes, int32_t size) {
  m_bytes = static_cast<const char*>(bytes);
  m_size = size;
  m_position = 0;
  m_eof = false;
}

void TByteRangeData::ClearRange() {
  m_bytes = nullptr;
  m_size = 0;
  m_position = 0;
  m_eof = true;
}

int32_t TByteRangeData::WriteInto(char*& buffer, int32_t& capacity, const void* bytes, int32_t count) {
  if (count <= 0) {
    return 0;
  }
  int64_t end = static_cast<int64_t>(m_position) + count;
  if (end > capacity) {
    // Doubling, or room for twice the write when doubling is not enough.
    int64_t grownCapacity = static_cast<int64_t>(capacity) * 2;
    if (grownCapacity < end) {
      grownCapacity += static_cast<int64_t>(count) * 2;
    }
    if (grownCapacity > INT32_MAX) {
      grownCapacity = INT32_MAX;
    }
    if (grownCapacity < end) {
      return 0;  // sizes are 32-bit: the buffer cannot grow that far
    }
    char* grown = static_cast<char*>(std::malloc(static_cast<size_t>(grownCapacity)));
    if (grown == nullptr) {
      return 0;
    }
    // Only the m_size bytes in use are copied; the rest of the new buffer is filled by later
    // writes.
    if (m_size > 0) {
      std::memcpy(grown, buffer, static_cast<size_t>(m_size));
    }
    std::free(buffer);
    buffer = grown;
    // The read range now points at the new buffer, so later reads see it.
    m_bytes = grown;
    capacity = static_cast<int32_t>(grownCapacity);
  }
  std::memcpy(buffer + m_position, bytes, static_cast<size_t>(count));
  m_position = static_cast<int32_t>(end);
  // Writing inside the existing bytes never shrinks the size.
  if (m_position > m_size) {
    m_size = m_position;
  }
  return count;
}

// ---- TStringFileData ----

TStringFileData::~TStringFileData() { Close(); }

bool TStringFileData::Open(const TString&, int32_t mode) {
  Close();
  m_mode = mode;
  // The range starts empty with no buffer; the first Write allocates one.
  SetRange(nullptr, 0);
  return true;
}

bool TStringFileData::Close() {
  std::free(m_buffer);
  m_buffer = nullptr;
  m_mode = 0;
  m_capacity = 0;
  ClearRange();
  return true;
}

int32_t TStringFileData::Write(const void* buffer, int32_t count) {
  return WriteInto(m_buffer, m_capacity, buffer, count);
}

// ---- TDiskSaveData ----

TDiskSaveData::TDiskSaveData() = default;

TDiskSaveData::~TDiskSaveData() { Close(); }

bool TDiskSaveData::Open(const TString& name, int32_t mode) {
  Close();
  if (name.IsEmpty()) {
    return false;
  }
  struct stat info;
  const bool exists = ::stat(name.CStr(), &info) == 0;
  // A path that exists but is not a regular file, such as a folder, is refused with a log line.
  if (exists && !S_ISREG(info.st_mode)) {
    LogOnce(FormatValues("ERROR: could not save %s: it is not a file", name));
    return false;
  }
  // "rb+" needs the file; "wb" and "ab" make it.
  if (mode == kOpenReadWrite && !exists) {
    return false;
  }
  m_mode = mode;
  SetRange(nullptr, 0);
  // Append and read-write keep the old bytes, because the replacement is made only from this
  // buffer.
  if (exists && (mode == kOpenAppend || mode == kOpenReadWrite)) {
    std::FILE* stream = std::fopen(name.CStr(), "rb");
    if (stream == nullptr) {
      return false;
    }
    char chunk[65536];
    bool complete = true;
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), stream)) > 0) {
      if (WriteInto(m_buffer, m_capacity, chunk, static_cast<int32_t>(got)) != static_cast<int32_t>(got)) {
        complete = false;
        break;
      }
    }
    complete = complete && std::ferror(stream) == 0;
    std::fclose(stream);
    if (!complete) {
      LogOnce(FormatValues("ERROR: could not save %s: the old contents could not be read", name));
      Close();
      return false;
    }
    // Append writes at the end; read-write starts at the beginning.
    m_position = mode == kOpenAppend ? m_size : 0;
  }
  // A file that holds the player's data keeps its permissions.
  const mode_t permissions = exists ? (info.st_mode & 0777) : 0644;
  // Opening the writer now means a folder that cannot take a temporary file fails at Open and not
  // at Close.
  m_writer = std::make_unique<TAtomicFileWriter>(name.CStr(), permissions);
  if (!m_writer->Open()) {
    m_writer.reset();
    Close();
    return false;
  }
  return true;
}

bool TDiskSaveData::Close() {
  bool kept = true;
  if (m_writer) {
    // A file opened for writing and never written is replaced by an empty one. A writer that has
    // already failed answers false at Write, so Commit is skipped.
    kept = m_writer->Write(m_buffer, static_cast<size_t>(m_size)) && m_writer->Commit();
    m_writer.reset();
  }
  std::free(m_buffer);
  m_buffer = nullptr;
  m_capacity = 0;
  m_mode = 0;
  ClearRange();
  return kept;
}

void TDiskSaveData::Discard() {
  // With no writer left, the Close that follows commits nothing.
  m_writer.reset();  // removes the temporary file
  Close();
}

int32_t TDiskSaveData::Write(const void* buffer, int32_t count) {
  if (!m_writer) {
    return 0;
  }
  // In append mode every write goes to the end, even after a Seek.
  if (m_mode == kOpenAppend) {
    m_position = m_size;
  }
  return WriteInto(m_buffer, m_capacity, buffer, count);
}

}  // namespace RE50
