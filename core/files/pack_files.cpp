#include "core/files/pack_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "core/files/directory_list.h"
#include "core/files/file.h"
#include "core/files/path_rules.h"
#include "core/log/log.h"
#include "core/threads/mutex.h"

namespace RE50 {
namespace {

TMutex& PackTableMutex() {
  // Lives until process exit, like the name-map locks.
  static TMutex* mutex = new TMutex();
  return *mutex;
}

// Never destroyed, like its lock: the loader thread may still open files
// while exit() runs the static destructors.
std::vector<TFileMapHandler>& PackTable() {
  static std::vector<TFileMapHandler>& table = *new std::vector<TFileMapHandler>;
  return table;
}

uint32_t ReadLittleEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Reads the decimal number at the start of text and steps past it.
template <typename T>
bool TakeNumber(std::string_view& text, T& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) {
    return false;
  }
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

struct TPackEntry {
  TString key;
  uint32_t offset;
  uint32_t size;
};

// Reads the entry records of an open pack whose magic has been read. Every
// record must lie inside the file and every entry's data too; false at the
// first one that does not, so that a damaged pack is refused as a whole.
bool ReadPackEntries(TFile& file, std::vector<TPackEntry>& entries) {
  const uint64_t fileSize = static_cast<uint64_t>(file.Size());
  uint8_t word[4];
  if (file.Read(word, 4) != 4) {
    return false;
  }
  uint32_t count = ReadLittleEndian32(word);
  if (static_cast<int32_t>(count) <= 0) {
    return true;
  }
  // Each record takes at least nine bytes, which bounds an honest count.
  constexpr uint64_t kSmallestRecord = 9;
  if (count > (fileSize - 8) / kSmallestRecord) {
    return false;
  }
  entries.reserve(count);
  char name[256];
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t length = 0;
    uint8_t place[8];
    if (file.Read(&length, 1) != 1 || file.Read(name, length) != length || file.Read(place, 8) != 8) {
      return false;
    }
    uint32_t offset = ReadLittleEndian32(place);
    uint32_t size = ReadLittleEndian32(place + 4);
    if (static_cast<uint64_t>(offset) + size > fileSize) {
      return false;
    }
    TString key = NormaliseSeparators(TString::FromBytes(name, length));
    key.ToLower();
    entries.push_back(TPackEntry{key, offset, size});
  }
  return true;
}

}  // namespace

// ---- TFileMapData ----

TFileMapData::~TFileMapData() { Close(); }

bool TFileMapData::Open(const TString& path) {
  Close();
  TString real = path;
  if (std::string_view(path.CStr()).starts_with("::")) {
    real = ResolvePath(path, true);
  }
  if (real.IsEmpty()) {
    return false;
  }
  int descriptor = ::open(real.CStr(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    return false;
  }
  struct stat info;
  void* view = MAP_FAILED;
  if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    view = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
  }
  // The mapping holds the file on its own.
  ::close(descriptor);
  if (view == MAP_FAILED) {
    return false;
  }
  m_view = static_cast<const uint8_t*>(view);
  m_viewSize = static_cast<size_t>(info.st_size);
  return true;
}

void TFileMapData::Close() {
  if (m_view != nullptr) {
    ::munmap(const_cast<uint8_t*>(m_view), m_viewSize);
    m_view = nullptr;
    m_viewSize = 0;
  }
}

// ---- TFileMapHandler ----

TFileMapHandler::TFileMapHandler() : m_data(std::make_shared<TFileMapData>()) {}

TFileMapHandler::~TFileMapHandler() = default;

bool TFileMapHandler::Open(const TString& path) {
  m_path = path;
  return m_data->Open(path);
}

void TFileMapHandler::Close() { m_data->Close(); }

const uint8_t* TFileMapHandler::GetData() const { return m_data->GetView(); }

// ---- mounting ----

void MountAssetPacks(const TString& folder, TNameMap& nameMap) {
  std::vector<TString> packs;
  TDirectoryList list(folder);
  TString name;
  while (list.Next(name, nullptr)) {
    if (std::string_view(name.CStr()).find(".ztp") != std::string_view::npos) {
      packs.push_back(name);
    }
  }
  std::sort(packs.begin(), packs.end());
  for (const TString& pack : packs) {
    MountPack(TString("::assets/") + pack, nameMap);
  }
}

void MountPack(const TString& path, TNameMap& nameMap) {
  InitFileSystemLocks();
  // The name map before the pack table, as everywhere.
  TScopedLock mapLock(GetNameMapMutex());
  TScopedLock tableLock(PackTableMutex());
  std::vector<TFileMapHandler>& table = PackTable();

  size_t number = table.size();
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].GetPath() == path) {
      number = i;
      break;
    }
  }

  TFile file;
  if (!file.Open(path, kOpenRead)) {
    return;
  }
  char magic[4] = {'X', 'X', 'X', 'X'};
  file.Read(magic, 4);
  if (std::memcmp(magic, "ZTPK", 4) != 0) {
    return;
  }
  std::vector<TPackEntry> entries;
  if (!ReadPackEntries(file, entries)) {
    LogWrite(TString::Format("ERROR: pack file %s is damaged and was not mounted", path.CStr()));
    return;
  }
  file.Close();

  for (const TPackEntry& entry : entries) {
    nameMap[entry.key] = TString::Format("@%zu:%ld,%ld", number, static_cast<long>(entry.offset),
                                         static_cast<long>(entry.size));
  }

  // A re-mount gets a fresh mapping; entries still open on the old one keep
  // it alive through their shared pointer.
  TFileMapHandler handler;
  if (!handler.Open(path)) {
    LogWrite(TString::Format("Failed to open flat file %s", path.CStr()));
  }
  if (number == table.size()) {
    table.push_back(std::move(handler));
  } else {
    table[number] = std::move(handler);
  }
}

size_t GetPackCount() {
  TScopedLock lock(PackTableMutex());
  return PackTable().size();
}

// ---- TFlatFileMap ----

TFlatFileMap::~TFlatFileMap() { Close(); }

bool TFlatFileMap::Open(const TString& location, int32_t mode) {
  TScopedLock lock(PackTableMutex());
  Close();
  std::string_view text(location.CStr());
  if (!text.starts_with("@")) {
    return false;
  }
  text.remove_prefix(1);
  size_t number = 0;
  if (!TakeNumber(text, number) || number >= PackTable().size()) {
    return false;
  }
  const std::shared_ptr<TFileMapData>& pack = PackTable()[number].GetMapData();
  if (pack->GetView() == nullptr) {
    LogWrite(TString::Format("error reading %s from flat file", location.CStr()));
    return false;
  }
  uint64_t offset = 0;
  uint64_t size = 0;
  if (!text.starts_with(":")) {
    return false;
  }
  text.remove_prefix(1);
  if (!TakeNumber(text, offset) || !text.starts_with(",")) {
    return false;
  }
  text.remove_prefix(1);
  if (!TakeNumber(text, size)) {
    return false;
  }
  // Reading must never leave the view, whatever the location text says.
  if (offset > pack->GetViewSize() || size > pack->GetViewSize() - offset || size > INT32_MAX) {
    LogWrite(TString::Format("error reading %s from flat file", location.CStr()));
    return false;
  }
  m_mode = mode;
  m_pack = pack;
  SetRange(pack->GetView() + offset, static_cast<int32_t>(size));
  return true;
}

bool TFlatFileMap::Close() {
  m_pack.reset();
  ClearRange();
  return true;
}

}  // namespace RE50
