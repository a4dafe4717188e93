#pragma once
#include <cstddef>
#include <cstdint>

#include "core/base/engine_string.h"
#include "core/files/file_data.h"

namespace RE50 {

// Registers a block of memory as a read-only file under a virtual name; a
// null address removes the name. The caller keeps the block valid meanwhile.
void AddMemoryFile(const TString& name, const void* address, size_t size);

// A read-only window on a registered block ("&<address>,<size>").
class TMemoryFile final : public TByteRangeData {
 public:
  TMemoryFile() = default;

  // Only reading modes open.
  bool Open(const TString& location, int32_t mode) override;
  bool Close() override;
  int32_t Write(const void*, int32_t) override { return 0; }
  // True when the position is at the end.
  bool IsEOF() override { return m_position == m_size; }

 private:
  int32_t m_mode = 0;
};

}  // namespace RE50
