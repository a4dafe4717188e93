// Handler modules on the C contract, loaded from the program folder the test
// makes, alone and through the service.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/gamestate/dll_game_state.h"
#include "tests/gamestate/gamestate_fixture.h"

namespace RE50 {
namespace {

using Journal = std::vector<std::string>;

// Adds to the engine fixture two helpers: one places built module files where the loader looks,
// the other asks the dynamic loader whether a file is still mapped.
class HandlerModuleTest : public GameStateTest {
 protected:
  // Copies the built module into the assets folder under its own name.
  std::filesystem::path Install(const std::string& name) {
    const std::filesystem::path target = AssetsFolder() / (name + ".ztmod");
    // The source is the build's module folder, and a test must install before StartEngine, because
    // only files present then are in the engine's index.
    std::filesystem::copy_file(std::filesystem::path(RE50_TEST_MODULE_FOLDER) / (name + ".ztmod"), target);
    return std::filesystem::canonical(target);
  }

  static bool IsLoaded(const std::filesystem::path& path) {
    // RTLD_NOLOAD never loads the file: it gives a handle only when the file is already mapped,
    // and that handle counts as a reference, so it is closed at once.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
      return false;
    }
    dlclose(handle);
    return true;
  }
};

TEST_F(HandlerModuleTest, TheContractIsCheckedBeforeTheModuleMakesAnything) {
  struct TCase {
    std::string name;
    bool loads;
    Journal calls;       // what the module saw while loading
    std::string logged;  // a part of the refusal's log line
  };
  const std::vector<TCase> cases = {
      {"good", true, {"create"}, ""},
      {"no_entry", false, {}, "no entry point RE50_GameStateModule"},
      {"null_table", false, {}, "the module declined"},
      {"version2", false, {}, "contract version 2, not 1"},
      {"short", false, {}, "its table is too short"},
      {"no_destroy", false, {}, "CreateHandler or DestroyHandler missing"},
      {"null_handler", false, {"create"}, "it made no handler"},
  };
  std::vector<std::filesystem::path> paths;
  for (const TCase& test : cases) {
    paths.push_back(Install(test.name));
  }
  StartEngine();
  for (size_t i = 0; i < cases.size(); ++i) {
    const TCase& test = cases[i];
    // The module log is removed for each case so that ModuleLog holds only what this module saw.
    std::filesystem::remove(ModuleLogPath());
    auto* module = new TDllGameState();
    EXPECT_EQ(module->Load((test.name + ".ztmod").c_str()), test.loads) << test.name;
    EXPECT_EQ(ModuleLog(), test.calls) << test.name;
    // Even a refused module stays mapped while its TDllGameState lives; deleting that object is
    // what unloads the file.
    EXPECT_TRUE(IsLoaded(paths[i])) << test.name;
    delete module;
    EXPECT_FALSE(IsLoaded(paths[i])) << test.name << " stays loaded";
    if (test.loads) {
      EXPECT_EQ(ModuleLog(), (Journal{"create", "destroy"})) << test.name;
    } else {
      // DestroyHandler runs only for a handler that was made: null_handler logs create but never
      // destroy.
      EXPECT_EQ(ModuleLog(), test.calls) << "only a made handler is handed back: " << test.name;
      EXPECT_GE(IndexOfPrefix(LogMessages(), "ERROR: handler module " + test.name + ".ztmod was not loaded: " + test.logged),
                0)
          << test.name;
    }
  }
}

TEST_F(HandlerModuleTest, FilesOutsideTheProgramFolderAreRefused) {
  StartEngine();
  auto* module = new TDllGameState();
  // A user-folder path and a file absent from the program folder both fail before any module code
  // runs, so the module log stays empty.
  EXPECT_FALSE(module->Load("user:good.ztmod"));
  EXPECT_FALSE(module->Load("missing.ztmod"));
  delete module;
  EXPECT_TRUE(ModuleLog().empty());
}

TEST_F(HandlerModuleTest, AModuleTakesStatesAnswersAndPollsThroughTheService) {
  const std::filesystem::path path = Install("good");
  StartEngine();
  AddGameStateHandler(new TRecordingHandler("before"));
  auto* module = new TDllGameState();
  ASSERT_TRUE(module->Load("good.ztmod"));
  // The module sits between two recording handlers so the test can see which offers reach past it.
  AddGameStateHandler(module);
  AddGameStateHandler(new TRecordingHandler("after"));

  // The module takes module-take, so after never hears it; level is not taken, so it reaches after
  // as well.
  Service().SetState("module-take", "1");
  Service().SetState("level", "2");
  EXPECT_EQ(Service().GetState("module-answer"), "from module");
  EXPECT_FALSE(Service().QueryRestartMode());
  Service().SetState("module-restart", "1");
  // The earlier module-restart event set the module's restart flag, so this second poll answers
  // true.
  EXPECT_TRUE(Service().QueryRestartMode());
  // Slots the module left empty act as a handler that does nothing.
  EXPECT_FALSE(Service().QueryMuteGame());
  EXPECT_FALSE(Service().QueryJumpToMenu());
  EXPECT_FALSE(module->QueryPaused());

  const Journal& journal = HandlerJournal();
  EXPECT_NE(std::find(journal.begin(), journal.end(), "before module-take=1"), journal.end());
  EXPECT_EQ(std::find(journal.begin(), journal.end(), "after module-take=1"), journal.end())
      << "the module took it";
  EXPECT_NE(std::find(journal.begin(), journal.end(), "after level=2"), journal.end());

  // Destroying the service deletes the module handler, which calls DestroyHandler and unloads the
  // library.
  TGameState::DestroyInstance();
  EXPECT_EQ(ModuleLog(), (Journal{"create", "state module-take=1", "state level=2", "asked restart",
                                  "state module-restart=1", "asked restart", "destroy"}));
  EXPECT_FALSE(IsLoaded(path));
}

}  // namespace
}  // namespace RE50
