/*
 * Turns memory blocks into name-map entries of the form "&<address>,<size>", and TMemoryFile::Open
 * parses such a location back into a read-only byte window through SetRange.
 */
#include "core/files/memory_file.h"

#include <charconv>
#include <climits>
#include <string_view>

#include "core/files/name_map.h"
#include "core/files/path_rules.h"
#include "core/threads/mutex.h"

namespace RE50 {

void AddMemoryFile(const TString& name, const void* address, size_t size) {
  // Keys take the name map's form, normalised and lower-cased, so any spelling of the name finds
  // the block.
  TString key = NormaliseSeparators(name);
  key.ToLower();
  TScopedLock lock(GetNameMapMutex());
  if (address == nullptr) {
    GetNameMap().erase(key);
    return;
  }
  // The whole address goes into the text: on 64-bit machines it does not fit
  // in 32 bits.
  GetNameMap()[key] = TString::Format("&%llu,%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)),
                                      static_cast<unsigned long long>(size));
}

bool TMemoryFile::Open(const TString& location, int32_t mode) {
  // Closing first means a refused open leaves no range and the end flag set.
  Close();
  m_mode = mode;
  if (mode >= kOpenWrite) {
    return false;
  }
  std::string_view text(location.CStr());
  if (!text.starts_with("&")) {
    return false;
  }
  text.remove_prefix(1);
  unsigned long long address = 0;
  // The address must be a nonzero decimal; "&4096,16" opens a 16-byte window at address 4096.
  auto [afterAddress, addressError] = std::from_chars(text.data(), text.data() + text.size(), address);
  if (addressError != std::errc() || address == 0) {
    return false;
  }
  text.remove_prefix(static_cast<size_t>(afterAddress - text.data()));
  if (!text.starts_with(",")) {
    Close();
    return false;
  }
  text.remove_prefix(1);
  unsigned long long size = 0;
  auto [afterSize, sizeError] = std::from_chars(text.data(), text.data() + text.size(), size);
  // Sizes above INT32_MAX are refused because the window counts in 32 bits.
  if (sizeError != std::errc() || afterSize == text.data() || size > INT32_MAX) {
    Close();
    return false;
  }
  SetRange(reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), static_cast<int32_t>(size));
  return true;
}

bool TMemoryFile::Close() {
  ClearRange();
  return true;
}

}  // namespace RE50
