#pragma once
#include <google/protobuf/arena.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/engine_string.h"
#include "proto/l3dfile.pb.h"

// Reads whole L3D files. A file is exactly one L3dFile message from its first
// byte to its last, every required field present at any depth. The protobuf
// runtime accepts far larger and deeper input than the format allows (about
// 2 GiB and 100 levels), so the limits below are enforced here, before the
// runtime sees the bytes.

namespace RE50 {

// Bigger files are refused before a buffer is allocated for them.
constexpr int32_t kL3dMaxFileBytes = 67108864;
// Sub-messages may nest this many levels below the top-level message.
constexpr int kL3dMaxNesting = 64;

// One parsed L3D file. The message and everything in it live in an arena the
// document owns: the runtime is not exception-safe, and a parse that runs out
// of memory halfway (64 MiB of empty records become gigabytes of message
// objects) would otherwise leak what it had built. Dropping the arena frees
// all of it at once, whatever state the parse left it in.
class TL3dDocument {
 public:
  TL3dDocument();
  ~TL3dDocument();
  TL3dDocument(const TL3dDocument&) = delete;
  TL3dDocument& operator=(const TL3dDocument&) = delete;

  // Empty until a parse succeeds, and again after one fails.
  const RuZadidIzu::L3dFile& File() const {
    return m_file != nullptr ? *m_file : RuZadidIzu::L3dFile::default_instance();
  }

  // Parses bytes as one whole L3D file, replacing what the document held. On
  // failure reason, when given, says why. Never throws: running out of
  // memory fails the parse like any other fault.
  bool Parse(const void* bytes, size_t size, TString* reason = nullptr);

  // Reads a file of the file layer (a virtual path such as "::models/box.l3d"
  // or an asset name) whole and parses it. A refused file writes "ERROR: the
  // L3D file <path> is refused: <reason>" to the engine log.
  bool Read(const TString& path, TString* reason = nullptr);

 private:
  bool ParseWithinLimits(const void* bytes, size_t size, TString* reason);
  bool ReadAndParse(const TString& path, TString* reason);
  // Drops the old arena, then makes a fresh one with an empty message in
  // it; false (and no message) when even that does not fit in memory.
  bool Reset() noexcept;

  std::unique_ptr<google::protobuf::Arena> m_arena;
  RuZadidIzu::L3dFile* m_file = nullptr;
};

}  // namespace RE50
