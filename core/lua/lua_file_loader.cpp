#include "core/lua/lua_file_loader.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "core/files/file.h"
#include "core/files/name_map.h"

#include "core/lua/lua_binding.h"

namespace RE50 {

namespace {

// The one place that touches files: through the engine's file layer, so that
// names resolve under the virtual prefixes and inside packs.
bool ReadWholeFile(const char* name, std::string& bytes, const char*& failedStep, int& error) {
  errno = 0;
  std::unique_ptr<TFile> file(OpenFile(name, kOpenRead));
  if (!file) {
    failedStep = "open";
    error = errno != 0 ? errno : ENOENT;
    return false;
  }
  const int32_t size = file->Size();
  bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
  const int32_t got = size > 0 ? file->Read(bytes.data(), size) : 0;
  if (got != size) {
    failedStep = "read";
    error = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

// What a load answers: the function, or nil and the message.
int LoadResults(lua_State* L, int status) {
  if (status == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

int LoadFunctionFile(lua_State* L) { return LoadResults(L, LoadLuaFile(L, luaL_optstring(L, 1, nullptr))); }

int DoFile(lua_State* L) {
  const char* name = luaL_optstring(L, 1, nullptr);
  const int base = lua_gettop(L);
  if (LoadLuaFile(L, name) != 0) return kLuaRaiseError;
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - base;
}

// Walks the ";"-separated templates of a search path with "?" standing for
// the module's name (dots turned into "/"). Answers true with the first file
// that exists, else false with the "no file" lines of every name tried.
bool FindModuleFile(const char* module, const std::string& path, std::string& found, std::string& tried) {
  std::string relative = module;
  for (char& c : relative) {
    if (c == '.') c = '/';
  }
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string candidate = path.substr(start, end - start);
    start = end + 1;
    if (candidate.empty()) continue;
    for (size_t at = candidate.find('?'); at != std::string::npos; at = candidate.find('?', at + relative.size())) {
      candidate.replace(at, 1, relative);
    }
    if (LuaFileExists(candidate.c_str())) {
      found.swap(candidate);
      return true;
    }
    tried += "\n\tno file '" + candidate + "'";
  }
  return false;
}

// Pushes the module file's chunk, or the names tried; a file that exists but
// does not load is an error, pushed for the caller to raise.
int PushModuleChunk(lua_State* L, const char* module, const char* pathText) {
  std::string found;
  std::string tried;
  if (!FindModuleFile(module, pathText, found, tried)) {
    lua_pushlstring(L, tried.data(), tried.size());
    return 1;
  }
  if (LoadLuaFile(L, found.c_str()) == 0) return 1;
  return PushLuaError(L, "error loading module " LUA_QS " from file " LUA_QS ":\n\t%s", module, found.c_str(),
                      lua_tostring(L, -1));
}

// How a refused chunk is named: its given name without Lua's "=" or "@"
// prefix, else what it came from.
const char* RefusedChunkName(lua_State* L, int nameIndex, const char* fallback) {
  const char* name = lua_tostring(L, nameIndex);
  if (name == nullptr) return fallback;
  return name[0] == '=' || name[0] == '@' ? name + 1 : name;
}

int LoadString(lua_State* L) {
  size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  const char* name = luaL_optstring(L, 2, text);
  if (IsPrecompiledLuaChunk(text, length)) {
    PushPrecompiledRefusal(L, RefusedChunkName(L, 2, "string"));
    return LoadResults(L, LUA_ERRSYNTAX);
  }
  return LoadResults(L, luaL_loadbuffer(L, text, length, name));
}

// load's reader: the pieces the function at index 1 returns, the last one
// kept in the reserved slot 3. A first piece in precompiled form ends the
// chunk at once and is refused once lua_load is done.
struct TPieceReader {
  bool first = true;
  bool refused = false;
};

const char* ReadPiece(lua_State* L, void* data, size_t* size) {
  auto* reader = static_cast<TPieceReader*>(data);
  *size = 0;
  // The parser asks again after the end; a refused chunk stays ended.
  if (reader->refused) return nullptr;
  luaL_checkstack(L, 2, "too many nested functions");
  lua_pushvalue(L, 1);
  lua_call(L, 0, 1);
  if (lua_isnil(L, -1)) return nullptr;
  if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
  lua_replace(L, 3);
  const char* piece = lua_tolstring(L, 3, size);
  if (reader->first && IsPrecompiledLuaChunk(piece, *size)) {
    reader->refused = true;
    *size = 0;
    return nullptr;
  }
  reader->first = false;
  return piece;
}

int Load(lua_State* L) {
  const char* name = luaL_optstring(L, 2, "=(load)");
  luaL_checktype(L, 1, LUA_TFUNCTION);
  lua_settop(L, 3);
  TPieceReader reader;
  const int status = lua_load(L, ReadPiece, &reader, name);
  if (status == 0 && reader.refused) {
    lua_pop(L, 1);
    PushPrecompiledRefusal(L, RefusedChunkName(L, 2, "(load)"));
    return LoadResults(L, LUA_ERRSYNTAX);
  }
  return LoadResults(L, status);
}

// require's searcher for Lua files along package.path.
int SearchLuaFile(lua_State* L) {
  const char* module = luaL_checkstring(L, 1);
  GetLuaGlobal(L, "package");
  PushLuaField(L, -1, "path");
  const char* pathText = lua_tostring(L, -1);
  if (pathText == nullptr) return PushLuaError(L, LUA_QL("package.path") " must be a string");
  return PushModuleChunk(L, module, pathText);
}

}  // namespace

bool IsPrecompiledLuaChunk(const char* bytes, size_t length) {
  return length > 0 && bytes[0] == LUA_SIGNATURE[0];
}

void PushPrecompiledRefusal(lua_State* L, const char* name) {
  lua_pushfstring(L, "cannot load %s: precompiled chunks are not loaded from files or text", name);
}

bool LuaFileExists(const TString& name) { return name.NotEmpty() && FileExists(name); }

int LoadLuaFile(lua_State* L, const char* name) {
  if (name == nullptr) {
    lua_pushliteral(L, "can't open NULL filename");
    return LUA_ERRFILE;
  }
  std::string bytes;
  const char* failedStep = nullptr;
  int error = 0;
  if (!ReadWholeFile(name, bytes, failedStep, error)) {
    lua_pushfstring(L, "cannot %s %s: %s", failedStep, name, std::strerror(error));
    return LUA_ERRFILE;
  }
  size_t skip = 0;
  if (!bytes.empty() && bytes[0] == '#') {
    // Keep the line feed so that line numbers stay right.
    skip = bytes.find('\n');
    if (skip == std::string::npos) skip = bytes.size();
  }
  if (IsPrecompiledLuaChunk(bytes.data() + skip, bytes.size() - skip)) {
    PushPrecompiledRefusal(L, name);
    return LUA_ERRSYNTAX;
  }
  lua_pushfstring(L, "@%s", name);
  const TString chunkName = LuaToString(L, -1);
  lua_pop(L, 1);
  return luaL_loadbuffer(L, bytes.data() + skip, bytes.size() - skip, chunkName.CStr());
}

void InstallEngineFileFunctions(lua_State* L) {
  lua_pushcfunction(L, GuardedLuaFunction<LoadFunctionFile>);
  SetLuaGlobal(L, "loadfile");
  lua_pushcfunction(L, GuardedLuaFunction<DoFile>);
  SetLuaGlobal(L, "dofile");
  lua_pushcfunction(L, GuardedLuaFunction<LoadString>);
  SetLuaGlobal(L, "loadstring");
  lua_pushcfunction(L, GuardedLuaFunction<Load>);
  SetLuaGlobal(L, "load");
  GetLuaGlobal(L, "package");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushnil(L);
  lua_setfield(L, -2, "loadlib");
  lua_pushliteral(L, "");
  lua_setfield(L, -2, "cpath");
  // Searchers: the preload table first, as Lua has it, then Lua files; the
  // C library searchers are gone.
  lua_getfield(L, -1, "loaders");
  lua_newtable(L);
  if (lua_istable(L, -2)) {
    lua_rawgeti(L, -2, 1);
    lua_rawseti(L, -2, 1);
  }
  lua_pushcfunction(L, GuardedLuaFunction<SearchLuaFile>);
  lua_rawseti(L, -2, lua_objlen(L, -2) + 1);
  lua_setfield(L, -3, "loaders");
  lua_pop(L, 2);
}

}  // namespace RE50
