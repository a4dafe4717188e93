// A text field in the running program under Xvfb: SDL's text input reaches
// it as one character per code point, and Ctrl+V pastes a non-ASCII text
// that went through SDL's clipboard.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/services/engine_services.h"
#include "core/ui/modal_window.h"
#include "core/ui/text_edit.h"
#include "core/ui/window_manager.h"
#include "tests/engine/engine_fixture.h"

namespace RE50 {
namespace {

// The field the init callback makes and the update callback reads. It is cleared after EngineMain
// returns, so no later test reads it.
TTextEdit* gField = nullptr;

// The field is added to the screen, placed at (20, 20), given a 300x30 text box with size 16 and a
// 20-character limit, and given the focus. Only after that does RecordInit run, so SDL's text and
// key events find a focused field.
bool FieldGameInit(const char* commandLine) {
  GetEngine()->SetDisplay(400, 160, false, false, 0);
  TWindowManager* manager = GetWindowManager(GetEngine());
  gField = new TTextEdit();
  gField->SetName("name");
  manager->GetScreen()->AddChild(gField);
  gField->SetPosition(20, 20);
  gField->InitText(300, 30, 0, "", "", 16, TColor(1, 1, 1, 1));
  gField->SetMaxLength(20);
  manager->SetFocus(gField);
  return RecordInit(commandLine);
}

// Every event goes to the window manager first, which is how SDL input reaches the focused field,
// and is then recorded as the other tests record it.
bool FieldGameEvent(TEvent* event) {
  if (TWindowManager* manager = GetWindowManager(GetEngine())) {
    manager->HandleEvent(*event);
  }
  return RecordEvent(event);
}

// The zero-initialised event and the copy of at most size - 1 bytes leave the last byte 0, so the
// text stays terminated even when it is too long and is cut.
void PushText(const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
  SDL_PushEvent(&event);
}

// Pushes a key-down and then a key-up, both with left Ctrl held, as one complete press.
void PushCtrlKey(SDL_Keycode key) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = KMOD_LCTRL;
    SDL_PushEvent(&event);
  }
}

// The test is timed by update number: text is pushed at 1 and read back at 4, Ctrl+V is pushed at
// 4 and the result read at 7, and the program quits after 8. The gaps give the pushed events time
// to pass through the event loop.
TEST_F(EngineTest, SdlTextAndTheClipboardReachAFocusedField) {
  std::string typed;
  std::string clipboard;
  std::string pasted;
  GameRecord().onUpdate = [&] {
    const int update = GameRecord().updates;
    if (update == 1) {
      // The two-byte sequence arrives as one text event, and the field keeps it as one character
      // in front of "ab".
      PushText("\xc3\xa9");  // é
      PushText("ab");
    } else if (update == 4) {
      typed = gField->GetText().CStr();
      // The literal is split after "\x9f" so that the following "e" is not read as one more hex
      // digit of that escape.
      StringToClipboard("Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93");
      clipboard = ClipboardToString().CStr();
      PushCtrlKey(SDLK_v);
    } else if (update == 7) {
      pasted = gField->GetText().CStr();
    }
  };
  GameRecord().quitAfterUpdates = 8;
  LoadSettings();
  ASSERT_EQ(EngineMain("", 1, &FieldGameInit, &FieldGameEvent, &RecordDraw, &RecordUpdate, &RecordShutdown, true),
            0);
  gField = nullptr;
  EXPECT_EQ(typed, "\xc3\xa9" "ab");
  EXPECT_EQ(clipboard, "Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93");
  // The pasted text replaces "éab" completely and comes back byte for byte, so it went through
  // SDL's clipboard unchanged.
  EXPECT_EQ(pasted, "Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93");
}

}  // namespace
}  // namespace RE50
