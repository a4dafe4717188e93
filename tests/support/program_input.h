#pragma once
#include <cstdint>
#include <string>

namespace RE50 {
class TModalWindow;
class TProgramSteps;
class TWindow;

// A player's pointer on the running game, through its event callback: a
// move to the point, the left button down and up.
void ClickAt(int32_t x, int32_t y);
// Clicks the window's middle; nothing without a window.
void ClickWindow(TWindow* window);
// The animated button of that name under the parent once its picture has
// arrived and it takes clicks; null before.
TWindow* ReadyButton(TWindow* parent, const char* name);
// Typed characters, one event each.
void TypeText(const std::string& text);
// Text typed through SDL's queue as the keyboard's input method sends it
// (one text event of UTF-8), so the program reads it in its next frame.
void TypeThroughQueue(const std::string& utf8);
// A key pressed and released through SDL's queue, as the keyboard sends it
// (an SDL key code, with SDL's modifiers held), so the program reads it in
// its next frame.
void PressKey(int32_t sdlKey, uint16_t modifiers = 0);
// The program's window loses or gets back the keyboard focus, as SDL tells
// it (the player switching to another window and back).
void FocusThroughQueue(bool gained);
// Asks the program to close, as the window's close button does.
void CloseTheWindow();
// Runs Lua text on the game's root script, as the developer's console does.
void RunLua(const char* text);

// Takes the run's next step, once a frame: a step waited for in vain fails
// the test and ends the program with 3; the last step taken ends it with 0.
void AdvanceRun(TProgramSteps& steps);

// The topmost dialog of the running game, and a window of that name in it;
// null when there is none.
TModalWindow* TopModal();
TWindow* FindOnTop(const char* name);
// A window of that name in any dialog, also one under others (the level's
// board under a pause); null when there is none.
TWindow* FindInDialogs(const char* name);
// The text of a text window (a text edit's typed text) of that name in the
// topmost dialog; "" when there is none.
std::string TextOnTop(const char* name);
// Whether a window of that name in the topmost dialog takes input.
bool ActiveOnTop(const char* name);

}  // namespace RE50
