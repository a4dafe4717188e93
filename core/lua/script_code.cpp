/*
 * Compiles Lua source into the precompiled chunks that scripts share through the asset cache, and
 * precompiles Lua text built into the program. LoadScriptCode first asks the asset manager for a
 * chunk already held under the name. Otherwise it loads the file in a throwaway state whose
 * package.path is the search path, collects lua_dump output through CollectDump, strips it with
 * TChunkStripper and registers the result. The stripper walks the dump's header and nested
 * functions, copying code and constants and replacing each debug section with an empty one.
 */
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "core/assets/asset_manager.h"
#include "core/lua/lua_file_loader.h"
#include "core/lua/script.h"

namespace RE50 {

namespace {

// Lua 5.1's public dump keeps all debug information, and the function that
// leaves it out is internal to the library, so the dump is rewritten here:
// the same chunk without source names, line numbers, local or upvalue names.
class TChunkStripper {
 public:
  explicit TChunkStripper(const std::string& in) : in(in) {}

  bool Strip(std::string& out) {
    static const size_t kHeaderBytes = 12;
    // A dump shorter than the 12-byte header, without the Lua signature, or whose version byte is
    // not 5.1 is refused before any field is read.
    if (in.size() < kHeaderBytes || in.compare(0, 4, LUA_SIGNATURE) != 0 || in[4] != 0x51) return false;
    intBytes = static_cast<unsigned char>(in[7]);
    sizeBytes = static_cast<unsigned char>(in[8]);
    instructionBytes = static_cast<unsigned char>(in[9]);
    numberBytes = static_cast<unsigned char>(in[10]);
    // ReadUnsigned gathers a value into 64 bits, so int and size_t widths above 8 bytes could not
    // be read.
    if (in[6] != 1 || intBytes > 8 || sizeBytes > 8) return false;  // little-endian only, as built here
    position = kHeaderBytes;
    result.assign(in, 0, kHeaderBytes);
    // Trailing bytes after the top function count as malformed; out is only swapped on success, so
    // a failure leaves it untouched.
    if (!Function() || position != in.size()) return false;
    out.swap(result);
    return true;
  }

 private:
  bool Take(size_t count, bool keep) {
    // Comparing against the remaining bytes cannot wrap, since position never passes in.size(),
    // whereas position + count could overflow for a huge count.
    if (count > in.size() - position) return false;
    if (keep) result.append(in, position, count);
    position += count;
    return true;
  }
  bool ReadUnsigned(size_t bytes, uint64_t& value, bool keep) {
    if (bytes > in.size() - position) return false;
    value = 0;
    // Little-endian: the bytes 5, 0, 0, 0 give 5.
    for (size_t i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(static_cast<unsigned char>(in[position + i])) << (8 * i);
    return Take(bytes, keep);
  }
  void WriteZero(size_t bytes) { result.append(bytes, '\0'); }
  bool String(bool keep) {
    uint64_t length = 0;
    if (!ReadUnsigned(sizeBytes, length, keep)) return false;
    // A length prefix followed by that many bytes; length 0 is the prefix alone.
    return Take(static_cast<size_t>(length), keep);
  }
  // Counts of 2^30 or more fail at once, so a corrupt count cannot drive a huge loop or size
  // product; Take then catches counts the remaining bytes cannot hold.
  bool Count(uint64_t& n, bool keep) { return ReadUnsigned(intBytes, n, keep) && n < (1u << 30); }

  bool Function() {
    if (!String(false)) return false;  // source
    // The source name is dropped and written back as a zero length, so the chunk carries no
    // source.
    WriteZero(sizeBytes);
    uint64_t n = 0;
    if (!Take(2 * intBytes + 4, true)) return false;  // lines defined, upvalues, parameters, vararg, stack
    if (!Count(n, true) || !Take(static_cast<size_t>(n) * instructionBytes, true)) return false;
    if (!Count(n, true)) return false;
    // Each constant keeps its type byte and then the payload that type needs.
    for (uint64_t i = 0; i < n; ++i) {
      if (position >= in.size()) return false;
      const int type = static_cast<unsigned char>(in[position]);
      if (!Take(1, true)) return false;
      bool ok = true;
      switch (type) {
        case LUA_TNIL: break;
        case LUA_TBOOLEAN: ok = Take(1, true); break;
        case LUA_TNUMBER: ok = Take(numberBytes, true); break;
        case LUA_TSTRING: ok = String(true); break;
        default: ok = false;
      }
      if (!ok) return false;
    }
    if (!Count(n, true)) return false;
    // Nested prototypes are stripped by the same walk, so recursion depth follows function
    // nesting.
    for (uint64_t i = 0; i < n; ++i) {
      if (!Function()) return false;
    }
    // Debug information: line info, locals, upvalue names, each left empty.
    if (!Count(n, false) || !Take(static_cast<size_t>(n) * intBytes, false)) return false;
    if (!Count(n, false)) return false;
    for (uint64_t i = 0; i < n; ++i) {
      if (!String(false) || !Take(2 * intBytes, false)) return false;
    }
    if (!Count(n, false)) return false;
    for (uint64_t i = 0; i < n; ++i) {
      if (!String(false)) return false;
    }
    // Three zero counts stand in for the skipped line info, locals and upvalue names.
    WriteZero(3 * intBytes);
    return true;
  }

  const std::string& in;
  std::string result;
  size_t position = 0;
  size_t intBytes = 4, sizeBytes = 8, instructionBytes = 4, numberBytes = 8;
};

int CollectDump(lua_State*, const void* bytes, size_t size, void* data) {
  // Called from Lua's C code: a failure is a status, never an exception
  // through its frames.
  try {
    static_cast<std::string*>(data)->append(static_cast<const char*>(bytes), size);
  } catch (const std::bad_alloc&) {
    // A nonzero status makes lua_dump stop and return it, which the callers treat as failure.
    return 1;
  }
  return 0;
}

// Leaves the stack as it found it; without a package table nothing is set.
void SetPackagePath(lua_State* L, const TString& path) {
  GetLuaGlobal(L, "package");
  if (lua_istable(L, -1)) {
    LuaPush(L, path);
    lua_setfield(L, -2, "path");
  }
  lua_pop(L, 1);
}

}  // namespace

bool StripLuaChunk(const std::string& chunk, std::string& stripped) { return TChunkStripper(chunk).Strip(stripped); }

TPrecompiledText::TPrecompiledText(const char* text, size_t length, const char* chunkName)
    : text(text), length(length), chunkName(chunkName) {
  // On any failure chunk stays empty and Load compiles the text instead.
  if (text == nullptr) return;
  lua_State* scratch = luaL_newstate();
  if (scratch == nullptr) return;
  std::string dump;
  if (luaL_loadbuffer(scratch, text, length, chunkName) == 0 && lua_dump(scratch, CollectDump, &dump) == 0) {
    chunk.swap(dump);
  }
  lua_close(scratch);
}

int TPrecompiledText::Load(lua_State* L) const {
  // The text is compiled again so the caller gets Lua's own error message for it.
  if (chunk.empty()) return luaL_loadbuffer(L, text, length, chunkName);
  return luaL_loadbuffer(L, chunk.data(), chunk.size(), chunkName);
}

void RegisterScriptCodeAssetKind(TAssetManager& manager) {
  TAssetKind kind;
  kind.make = [](const TString& fileWithOptions) -> std::shared_ptr<TAsset> {
    // An empty path makes LoadScriptCode use the default search path.
    return TScript::LoadScriptCode(fileWithOptions, TString());
  };
  manager.RegisterAssetKind("lua", std::move(kind));
}

std::shared_ptr<TScriptCode> TScript::LoadScriptCode(const TString& name, const TString& path, TString* errorText) {
  if (name.IsEmpty()) return nullptr;
  TAssetManager* assets = GetAssetManager();
  if (assets != nullptr) {
    std::shared_ptr<TAsset> cached = assets->FindAsset(name);
    // A cached asset of another kind under the name is ignored and the file compiled anew.
    if (cached && cached->IsKindOf(&TScriptCode::ClassId)) return std::static_pointer_cast<TScriptCode>(cached);
  }
  lua_State* scratch = luaL_newstate();
  if (scratch == nullptr) return nullptr;
  // Only the package library is opened, so the load can resolve names through package.path.
  lua_pushcfunction(scratch, luaopen_package);
  lua_pushstring(scratch, LUA_LOADLIBNAME);
  lua_call(scratch, 1, 0);
  SetPackagePath(scratch, path.IsEmpty() ? TString(kDefaultSearchPath) : path);
  std::shared_ptr<TScriptCode> code;
  if (LoadLuaFile(scratch, name.CStr()) != 0) {
    // The message is copied before lua_close discards the scratch state with it.
    if (errorText != nullptr) *errorText = LuaToString(scratch, -1);
  } else {
    std::string dump;
    if (lua_dump(scratch, CollectDump, &dump) == 0) {
      std::string stripped;
      // If the dump cannot be stripped, the full dump is kept; it still loads.
      if (StripLuaChunk(dump, stripped)) dump.swap(stripped);
      code = std::make_shared<TScriptCode>(dump.data(), static_cast<int32_t>(dump.size()));
    } else if (errorText != nullptr) {
      *errorText = "not enough memory";
    }
  }
  lua_close(scratch);
  // The cache holds the chunk only while some owner does.
  if (code && assets != nullptr) assets->RegisterAsset(name, code, false);
  return code;
}

}  // namespace RE50
