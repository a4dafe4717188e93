// A game-state handler module for the engine tests: it appends what happens
// to it to the file named by RE50_TEST_MODULE_LOG, one line each.
#include <cstdio>
#include <cstdlib>

#include "core/gamestate/game_state.h"

namespace {

void Note(const char* what, const char* key = "", const char* value = "") {
  const char* path = std::getenv("RE50_TEST_MODULE_LOG");
  if (path == nullptr) {
    return;
  }
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s%s%s%s\n", what, key, *key != '\0' ? "=" : "", value);
    std::fclose(file);
  }
}

class TRecorder : public TGameStateHandler {
 public:
  bool HandleEvent(const char* key, const char* value) override {
    Note("state ", key, value);
    return false;
  }
};

}  // namespace

extern "C" TGameStateHandler* CreateHandler() {
  Note("create");
  return new TRecorder();
}

extern "C" void DestroyHandler(TGameStateHandler* handler) {
  Note("destroy");
  delete handler;
}
