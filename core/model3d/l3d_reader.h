#pragma once
#include <cstddef>
#include <cstdint>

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

// Parses bytes as one whole L3D file. On failure the message is left empty
// and reason, when given, says why. Never throws: running out of memory in
// the middle of a hostile file fails the parse like any other fault.
bool ParseL3dBytes(const void* bytes, size_t size, RuZadidIzu::L3dFile& file, TString* reason = nullptr);

// Reads a file of the file layer (a virtual path such as "::models/box.l3d"
// or an asset name) whole and parses it. A refused file leaves the message
// empty and writes "ERROR: the L3D file <path> is refused: <reason>" to the
// engine log.
bool ReadL3dFile(const TString& path, RuZadidIzu::L3dFile& file, TString* reason = nullptr);

}  // namespace RE50
