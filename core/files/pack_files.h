#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/engine_string.h"
#include "core/files/file_data.h"
#include "core/files/name_map.h"

namespace RE50 {

// Pack files ("ZTPK", little-endian): the magic, an entry count, then per
// entry a name length byte, the name, the data's offset and size. Packs are
// mapped read-only into memory and their entries read in place.

// One read-only mapping of a whole file. Owned only through shared pointers,
// so an open entry keeps the view alive.
class TFileMapData {
 public:
  TFileMapData() = default;
  ~TFileMapData();
  TFileMapData(const TFileMapData&) = delete;
  TFileMapData& operator=(const TFileMapData&) = delete;

  // A path beginning with "::" is a literal path below the working folder.
  bool Open(const TString& path);
  void Close();
  const uint8_t* GetView() const { return m_view; }
  size_t GetViewSize() const { return m_viewSize; }

 private:
  const uint8_t* m_view = nullptr;
  size_t m_viewSize = 0;
};

// One mounted pack: its mapping and the path it was mounted under.
class TFileMapHandler {
 public:
  TFileMapHandler();
  virtual ~TFileMapHandler();

  bool Open(const TString& path);
  void Close();
  // The view's address, or null when not mapped.
  const uint8_t* GetData() const;
  const std::shared_ptr<TFileMapData>& GetMapData() const { return m_data; }
  const TString& GetPath() const { return m_path; }

 private:
  std::shared_ptr<TFileMapData> m_data;
  TString m_path;
};

// Mounts the pack files lying directly in the asset folder whose names also
// appear in folder (names containing ".ztp"), in name order, so a later pack
// wins over an earlier one.
void MountAssetPacks(const TString& folder, TNameMap& nameMap);
// Mounts one pack: every entry gets the key of its lower-cased name. A file
// that does not open or is no pack is passed over in silence; a damaged pack
// is refused as a whole with a log line.
void MountPack(const TString& path, TNameMap& nameMap);
// The number of packs mounted so far.
size_t GetPackCount();

// A read-only window on one pack entry ("@<pack>:<offset>,<size>").
class TFlatFileMap final : public TByteRangeData {
 public:
  TFlatFileMap() = default;
  ~TFlatFileMap() override;

  bool Open(const TString& location, int32_t mode) override;
  bool Close() override;
  int32_t Write(const void*, int32_t) override { return 0; }

 private:
  int32_t m_mode = 0;
  std::shared_ptr<TFileMapData> m_pack;  // keeps the view mapped while open
};

}  // namespace RE50
