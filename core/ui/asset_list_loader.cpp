/*
 * Runs an asset list in a scratch Lua state and loads what it names. LoadList binds the loader's
 * member functions as Lua globals, runs the built-in support chunk and the list file, then calls
 * the global Load on the named table. The list's Lua calls AddFiles, SetFlags, StartAtlas and
 * EndAtlas, which fill the files set, or the atlasFiles set while an atlas group is open
 * (atlasDepth above 0). Closing the outermost group builds one texture atlas from atlasFiles.
 * Start closes any open group and loads each collected name through the asset manager; animation
 * parts are dropped from both sets before use.
 */
#include "core/ui/asset_list_loader.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <string_view>

#include "core/assets/asset.h"
#include "core/assets/asset_manager.h"
#include "core/assets/asset_names.h"
#include "core/files/name_map.h"
#include "core/log/log.h"
#include "core/lua/lua_binding.h"
#include "core/lua/script.h"
#include "core/sprite/texture_atlas.h"

// The built-in support chunk (core/ui/assetloadersupport.lua).
extern const char kAssetLoaderSupport[];
extern const unsigned long kAssetLoaderSupportLength;

namespace RE50 {

namespace {

bool BeginsWith(const TString& text, const TString& prefix) {
  // Compares the raw bytes of the two strings, so an empty prefix matches every name.
  return std::string_view(text.CStr()).starts_with(std::string_view(prefix.CStr()));
}

// Runs a built-in chunk on the state; a failure is logged, never silent.
bool RunBuiltInChunk(lua_State* L, const char* bytes, unsigned long length, const char* chunkName) {
  TLuaStackTop keep(L);
  if (luaL_loadbuffer(L, bytes, length, chunkName) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
    // After a failed load or call, Lua leaves the error message on top of the stack.
    LogFormat("ERROR: the built-in Lua chunk %s failed: %s", chunkName, LuaToString(L, -1));
    return false;
  }
  return true;
}

}  // namespace

void DropAnimationParts(std::set<TString>& names) {
  std::vector<TString> stems;
  for (const TString& name : names) {
    const std::string_view text(name.CStr());
    // The length test keeps a bare ".xml" from producing an empty stem that would match every
    // name.
    if (text.size() > 4 && text.ends_with(".xml")) {
      stems.push_back(TString::FromBytes(text.data(), text.size() - 4));
    }
  }
  for (const TString& stem : stems) {
    const size_t stemBytes = std::string_view(stem.CStr()).size();
    for (auto it = names.lower_bound(stem); it != names.end();) {
      const std::string_view text(it->CStr());
      if (!text.starts_with(std::string_view(stem.CStr()))) {
        // Names that begin with the stem sort together only in byte order;
        // the engine order may interleave others, so look on to the end.
        ++it;
        continue;
      }
      // With the stem "walk": "walk0001.png" (next '0') and "walk.png" (next '.') are erased,
      // "walk.xml" stays because it ends in ".xml", "walker.png" (next 'e') stays, and "walk"
      // itself (next '\0') stays.
      const char next = text.size() > stemBytes ? text[stemBytes] : '\0';
      const bool isPart = (next >= '0' && next <= '9') || next == '.';
      if (isPart && !text.ends_with(".xml")) {
        // erase answers the following element, so the walk goes on from a valid iterator.
        it = names.erase(it);
      } else {
        ++it;
      }
    }
  }
}

TAssetLoader::TAssetLoader() = default;

TAssetLoader::~TAssetLoader() = default;

TString TAssetLoader::GetNextFile(const TString& mask, const TString& previous, bool recursive) {
  TString name = previous;
  // A false answer ends the walk with an empty name, which AddFiles takes as the end of the mask.
  if (!FindNextIndexedName(mask, name, recursive)) {
    return TString();
  }
  return name;
}

TString TAssetLoader::WithFlagOptions(const TString& name) const {
  TString result = name;
  // Every key that prefixes the name counts, nearest (longest) first.
  for (auto it = flags.rbegin(); it != flags.rend(); ++it) {
    if (BeginsWith(name, it->first)) {
      // Options build up on the running result, so a name under both "images/" and "images/menu/"
      // gets both keys' options.
      result = AddAssetOptions(result, it->second);
    }
  }
  return result;
}

int32_t TAssetLoader::AddFiles(const TString& mask, bool exclude, bool recursive) {
  // While any atlas group is open, every name goes to the atlas rather than to the plain load
  // list.
  std::set<TString>& target = atlasDepth != 0 ? atlasFiles : files;
  TString name;
  for (name = GetNextFile(mask, TString(), recursive); name.NotEmpty();
       name = GetNextFile(mask, name, recursive)) {
    if (exclude) {
      // An entry may carry options from SetFlags: match it without them.
      for (auto it = target.begin(); it != target.end();) {
        // This removes every entry that names the file, whatever options SetFlags put on it; for
        // example "a.png" with options removes the same as "a.png" without.
        it = StripAssetOptions(*it).Equals(name) ? target.erase(it) : std::next(it);
      }
      continue;
    }
    target.insert(WithFlagOptions(name));
  }
  // Always answers 0, whether or not the mask matched anything.
  return 0;
}

void TAssetLoader::SetFlags(const TString& prefix, const TString& options) {
  // A later call for the same prefix replaces its options, and only names added after the call get
  // them.
  flags[prefix] = options;
}

void TAssetLoader::StartAtlas(const TString& name) {
  ++atlasDepth;
  // In nested groups only the first non-empty name counts; later names are ignored.
  if (name.NotEmpty() && atlasName.IsEmpty()) {
    atlasName = name;
  }
}

void TAssetLoader::EndAtlas() {
  // An EndAtlas without a matching StartAtlas is ignored, so the depth never goes below 0.
  if (atlasDepth <= 0) {
    return;
  }
  // Inner groups only lower the depth; their names stay in atlasFiles for the outermost group.
  if (--atlasDepth != 0) {
    return;
  }
  DropAnimationParts(atlasFiles);
  if (!atlasFiles.empty()) {
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create(atlasName);
    atlases.push_back(atlas);
    for (const TString& name : atlasFiles) {
      atlas->Data().AddTexture(name);
    }
    atlasFiles.clear();
    atlas->Complete(false);
  }
  // The name is cleared even when the group was empty, so the next group takes its own.
  atlasName = TString();
}

void TAssetLoader::Start() {
  // A group the list left open, however deep, is built now rather than
  // never.
  if (atlasDepth != 0) {
    // Forcing the depth to 1 lets one EndAtlas close every open level at once.
    atlasDepth = 1;
    EndAtlas();
  }
  if (files.empty()) {
    return;
  }
  DropAnimationParts(files);
  TAssetManager* manager = GetAssetManager();
  for (const TString& name : files) {
    // Without an asset manager, every name is logged as a failed load.
    std::shared_ptr<TAsset> asset = manager != nullptr ? manager->LoadAsset(name, false, false) : nullptr;
    if (asset) {
      assets.push_back(asset);
    } else {
      LogFormat("TAssetLoader Failed to load %s", name);
    }
  }
  // Clearing the set means a second Start loads only names added since; the loaded assets stay
  // held.
  files.clear();
}

bool TAssetLoader::LoadList(const TString& listFile, const TString& tableName) {
  TScript scratch(nullptr);
  lua_State* L = scratch.GetState();
  if (L == nullptr) {
    return false;
  }
  BindLuaMember(L, "_AddFiles", this, &TAssetLoader::AddFiles);
  BindLuaMember(L, "SetFlags", this, &TAssetLoader::SetFlags);
  BindLuaMember(L, "Start", this, &TAssetLoader::Start);
  BindLuaMember(L, "GetNextFile", this, &TAssetLoader::GetNextFile);
  BindLuaMember(L, "_StartAtlas", this, &TAssetLoader::StartAtlas);
  BindLuaMember(L, "_EndAtlas", this, &TAssetLoader::EndAtlas);
  // The result is ignored: the list still runs when the support chunk failed, and that failure is
  // already logged.
  RunBuiltInChunk(L, kAssetLoaderSupport, kAssetLoaderSupportLength, "assetloadersupport.lua");
  if (!scratch.RunFile(listFile)) {
    return false;
  }
  if (tableName.IsEmpty()) {
    return true;
  }
  TLuaStackTop keep(L);
  GetLuaGlobal(L, "_ALERT");
  // The handler's stack index is taken before Load and the table are pushed, so lua_pcall calls
  // Load(table) with _ALERT as its message handler.
  const int handler = lua_gettop(L);
  GetLuaGlobal(L, "Load");
  GetLuaGlobal(L, tableName.CStr());
  // Load is never called when the global is missing or is not a table.
  if (!lua_istable(L, -1)) {
    return false;
  }
  // An error inside the list is logged by _ALERT; what was collected stays.
  lua_pcall(L, 1, 0, handler);
  return true;
}

}  // namespace RE50
