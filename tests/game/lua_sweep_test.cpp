// Every function the engine and the game register in Lua, called with no
// arguments, nil and each wrong type: the program's own start-up over the
// staged assets fills the root script's state (window scripting, the screen
// library's helpers, the session, sounds, popups, the game state) and a
// particle system fills its own. The screen library's own Lua functions are
// swept too. Each call must end in a Lua error or a
// quiet return: never a crash (the sanitizers watch), a hang or a change to
// the player's saved files.
#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/files/name_map.h"
#include "core/particles/lua_particle_system.h"
#include "core/services/engine_services.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/entry/game_callbacks.h"
#include "game/session/game_session.h"
#include "tests/support/staged_game.h"

namespace {

namespace fs = std::filesystem;

// One way of calling: the arguments it pushes and whether it is a wrong
// type for every parameter that is not a name (a string).
struct TVariant {
  const char* label;
  std::function<void(lua_State*)> push;
};

void PushFour(lua_State* L, const std::function<void(lua_State*)>& one) {
  for (int i = 0; i < 4; ++i) one(L);
}

const std::vector<TVariant>& Variants() {
  static const std::vector<TVariant> variants = {
      {"none", [](lua_State*) {}},
      {"nil", [](lua_State* L) { PushFour(L, lua_pushnil); }},
      {"true", [](lua_State* L) { PushFour(L, [](lua_State* S) { lua_pushboolean(S, 1); }); }},
      {"false", [](lua_State* L) { PushFour(L, [](lua_State* S) { lua_pushboolean(S, 0); }); }},
      {"fraction", [](lua_State* L) { PushFour(L, [](lua_State* S) { lua_pushnumber(S, 0.5); }); }},
      {"huge", [](lua_State* L) { PushFour(L, [](lua_State* S) { lua_pushnumber(S, 1e300); }); }},
      {"string", [](lua_State* L) { PushFour(L, [](lua_State* S) { lua_pushliteral(S, "not a number"); }); }},
      {"table", [](lua_State* L) { PushFour(L, [](lua_State* S) { lua_newtable(S); }); }},
      {"function", [](lua_State* L) { PushFour(L, [](lua_State* S) { luaL_dostring(S, "return function() end"); }); }},
      {"userdata", [](lua_State* L) { PushFour(L, [](lua_State* S) { lua_newuserdata(S, 8); }); }},
      {"thread", [](lua_State* L) { PushFour(L, [](lua_State* S) { lua_newthread(S); }); }},
  };
  return variants;
}

// Calls whose right use changes the player's files with exactly these
// arguments: those that take none (or ignore theirs), names given as any
// string, the relaxed flag given as a boolean.
bool MayWrite(const std::string& function, const std::string& variant) {
  static const std::set<std::string> noArguments = {"ToggleFullScreen", "ToggleLetterbox", "ToggleSoundMute",
                                                   "SetSound", "ResetCurrentUser"};
  static const std::set<std::string> names = {"CreateNewUser", "ChangeCurrentUserName"};
  return noArguments.count(function) != 0 || (variant == "string" && names.count(function) != 0) ||
         (function == "SetRelaxed" && (variant == "true" || variant == "false"));
}

// Every file of the player's folder but the log, by name: its size and the
// time it was last written (every write of the engine replaces or changes
// the file, and the clock counts nanoseconds).
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> SavedFiles(const fs::path& folder) {
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().filename() == "logfile.txt") continue;
    files[fs::relative(entry.path(), folder).string()] = {entry.file_size(), entry.last_write_time()};
  }
  return files;
}

// A runaway script loop ends as a Lua error instead of a hang.
void StopRunawayLoop(lua_State* L, lua_Debug*) { luaL_error(L, "the call ran too long"); }

// The names of the C functions in the table at the index (and one level of
// tables below it) that a plain state with the standard libraries does not
// have as the same function: what the engine itself registered.
std::vector<std::string> EngineFunctions(lua_State* L, int table) {
  lua_State* plain = luaL_newstate();
  luaL_openlibs(plain);
  std::vector<std::string> names;
  const auto collect = [&](int at, const std::string& prefix) {
    lua_pushnil(L);
    while (lua_next(L, at) != 0) {
      if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1)) {
        const std::string name = prefix + lua_tostring(L, -2);
        luaL_dostring(plain, ("return " + name).c_str());
        const bool standard = lua_iscfunction(plain, -1) && lua_tocfunction(plain, -1) == lua_tocfunction(L, -1);
        lua_settop(plain, 0);
        if (!standard) names.push_back(name);
      }
      lua_pop(L, 1);
    }
  };
  collect(table, "");
  std::vector<std::string> tables;
  lua_pushnil(L);
  while (lua_next(L, table) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1) && lua_rawequal(L, -1, table) == 0) {
      tables.push_back(lua_tostring(L, -2));
    }
    lua_pop(L, 1);
  }
  for (const std::string& name : tables) {
    lua_getfield(L, table, name.c_str());
    collect(lua_gettop(L), name + ".");
    lua_pop(L, 1);
  }
  lua_close(plain);
  return names;
}

// The names of the Lua functions in the table at the index that the chunk
// of that name defined: the screen library's helpers.
std::vector<std::string> ChunkFunctions(lua_State* L, int table, const char* chunk) {
  std::vector<std::string> names;
  lua_pushnil(L);
  while (lua_next(L, table) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1) && !lua_iscfunction(L, -1)) {
      const std::string name = lua_tostring(L, -2);
      lua_Debug info{};
      lua_pushvalue(L, -1);
      if (lua_getinfo(L, ">S", &info) != 0 && std::string(info.source) == chunk) names.push_back(name);
    }
    lua_pop(L, 1);
  }
  return names;
}

// Pushes the function at the dotted path in the table at the index.
void PushPath(lua_State* L, int table, const std::string& path) {
  const size_t dot = path.find('.');
  if (dot == std::string::npos) {
    lua_getfield(L, table, path.c_str());
    return;
  }
  lua_getfield(L, table, path.substr(0, dot).c_str());
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, path.substr(dot + 1).c_str());
    lua_remove(L, -2);
  }
}

struct TSweep {
  fs::path userFolder;
  std::vector<std::string> swept;
  std::vector<std::string> writes;

  void Run(lua_State* L, int table, const std::vector<std::string>& functions, const std::set<std::string>& skip) {
    table = table < 0 && table > LUA_REGISTRYINDEX ? lua_gettop(L) + table + 1 : table;
    for (const std::string& name : functions) {
      if (skip.count(name) != 0) continue;
      swept.push_back(name);
      for (const TVariant& variant : Variants()) {
        const auto before = SavedFiles(userFolder);
        const int top = lua_gettop(L);
        PushPath(L, table, name);
        if (!lua_isfunction(L, -1)) {
          lua_settop(L, top);
          break;  // an earlier call took it away
        }
        variant.push(L);
        lua_sethook(L, StopRunawayLoop, LUA_MASKCOUNT, 5000000);
        lua_pcall(L, lua_gettop(L) - top - 1, 0, 0);
        lua_sethook(L, nullptr, 0, 0);
        lua_settop(L, top);
        if (SavedFiles(userFolder) != before && !MayWrite(name, variant.label)) {
          writes.push_back(name + " (" + variant.label + ")");
        }
      }
    }
  }
};

TSweep gSweep;

bool SweepInit(const char* commandLine) {
  const bool result = OnGameInit(commandLine);
  TGameSession* session = GetGameSession();
  RE50::TWindowManager* manager = RE50::GetWindowManager(RE50::GetEngine());
  if (!result || session == nullptr || manager == nullptr || manager->GetScript() == nullptr) {
    ADD_FAILURE() << "the game did not start";
    return result;
  }
  // Players and a score, so that a wrong deletion or selection shows.
  session->CreateNewUser("Ann");
  session->CreateNewUser("Bob");
  session->LogHighScore(700, true, false);
  gSweep.userFolder = fs::path(RE50::ResolvePath("user:prefsdb.dat", false).CStr()).parent_path();

  lua_State* L = manager->GetScript()->GetMainState();
  // The program's end and the console's echo are left out: ending the run
  // here would end the sweep.
  gSweep.Run(L, LUA_GLOBALSINDEX, EngineFunctions(L, LUA_GLOBALSINDEX), {"QuitGame"});
  gSweep.Run(L, LUA_GLOBALSINDEX, ChunkFunctions(L, LUA_GLOBALSINDEX, "gScreenInit"), {});

  RE50::TLuaParticleSystem particles;
  particles.Register();
  lua_State* P = particles.GetScript()->GetState();
  particles.PushGlobals(P);
  gSweep.Run(P, -1, EngineFunctions(P, lua_gettop(P)), {});
  lua_pop(P, 1);
  RE50::PostQuit(0);
  return result;
}

class LuaSweepTest : public RE50::StagedGameTest {};

TEST_F(LuaSweepTest, EveryRegisteredFunctionTakesWrongArgumentsSafely) {
  gSweep = TSweep();
  EXPECT_EQ(RunGame({.init = &SweepInit}), 0);
  // The sweep reached the functions of every part that registers some.
  for (const char* name : {"FillRect", "CreateNamedMessage", "GenericCreate", "DeleteUser", "SetRelaxed",
                           "PlaySound", "ShowPopup", "GetState", "_SetState", "CreateParticles", "RandomRange",
                           "GetTag", "MakeDialog", "AppendStyle"}) {
    EXPECT_NE(std::find(gSweep.swept.begin(), gSweep.swept.end(), name), gSweep.swept.end()) << name;
  }
  EXPECT_EQ(gSweep.writes, std::vector<std::string>{}) << "calls that changed the player's files";
  std::printf("swept %zu functions\n", gSweep.swept.size());
}

}  // namespace
