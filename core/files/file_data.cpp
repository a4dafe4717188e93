#include "core/files/file_data.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>


namespace RE50 {
namespace {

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
  const char* how = "rb";
  switch (mode) {
    case kOpenWrite:
      how = "wb";
      break;
    case kOpenAppend:
      how = "ab";
      break;
    case kOpenReadWrite:
      how = "rb+";
      break;
    default:
      break;
  }
  m_stream = std::fopen(name.CStr(), how);
  m_lastByte = -1;
  return m_stream != nullptr;
}

void TDiskFileData::Close() {
  if (m_stream != nullptr) {
    std::fclose(m_stream);
    m_stream = nullptr;
  }
  m_lastByte = -1;
}

void TDiskFileData::Unget() {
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

int32_t TDiskFileData::Write(const void* buffer, int32_t count) {
  if (m_stream == nullptr || count <= 0) {
    return 0;
  }
  return static_cast<int32_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), m_stream));
}

bool TDiskFileData::IsEOF() { return m_stream == nullptr || std::feof(m_stream) != 0; }

// ---- TByteRangeData ----

void TByteRangeData::Unget() {
  Seek(-1, kSeekCurrent);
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

// ---- TStringFileData ----

TStringFileData::~TStringFileData() { Close(); }

bool TStringFileData::Open(const TString&, int32_t mode) {
  Close();
  m_mode = mode;
  SetRange(nullptr, 0);
  return true;
}

void TStringFileData::Close() {
  std::free(m_buffer);
  m_buffer = nullptr;
  m_mode = 0;
  m_capacity = 0;
  ClearRange();
}

int32_t TStringFileData::Write(const void* buffer, int32_t count) {
  if (count <= 0) {
    return 0;
  }
  int64_t end = static_cast<int64_t>(m_position) + count;
  if (end > m_capacity) {
    // Doubling, or room for twice the write when doubling is not enough.
    int64_t capacity = static_cast<int64_t>(m_capacity) * 2;
    if (capacity < end) {
      capacity += static_cast<int64_t>(count) * 2;
    }
    if (capacity > INT32_MAX) {
      capacity = INT32_MAX;
    }
    if (capacity < end) {
      return 0;  // sizes are 32-bit: the buffer cannot grow that far
    }
    char* grown = static_cast<char*>(std::malloc(static_cast<size_t>(capacity)));
    if (grown == nullptr) {
      return 0;
    }
    if (m_size > 0) {
      std::memcpy(grown, m_buffer, static_cast<size_t>(m_size));
    }
    std::free(m_buffer);
    m_buffer = grown;
    m_bytes = grown;
    m_capacity = static_cast<int32_t>(capacity);
  }
  std::memcpy(m_buffer + m_position, buffer, static_cast<size_t>(count));
  m_position = static_cast<int32_t>(end);
  if (m_position > m_size) {
    m_size = m_position;
  }
  return count;
}

}  // namespace RE50
