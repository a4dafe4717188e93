#pragma once
#include <cstdint>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"

namespace RE50 {

// The engine's services that reach the host system: the millisecond timer,
// sleeping, quitting, the clipboard, links, GUIDs, the machine identifier and
// short paths. What needs the window or the display goes through the service
// host that the platform installs (core/services/service_host.h); until it
// does, those operations answer false or empty and say so in the log.

// Engine time in milliseconds since the platform started, less the time a
// portal host kept the game paused. 32 bits, wrapping at 2^32: compare two
// readings only through TimeDiff.
uint32_t GetTimer();
// later - earlier as a signed number of milliseconds, right across the wrap
// as long as the two are less than 2^31 ms apart.
inline int32_t TimeDiff(uint32_t later, uint32_t earlier) {
  return static_cast<int32_t>(later - earlier);
}

// Sleeps the calling thread (any thread) for at least that long.
void PlatformSleep(uint32_t milliseconds);

// Asks the main loop to end with the exit code at its next pass.
void PostQuit(int exitCode);
// The renderer, the textures and the platform call it when the device runs
// out of video memory; nothing more is done.
void OnOutOfVideoMemory();

// Puts the text on the clipboard; false when the clipboard cannot be used.
bool StringToClipboard(const TString& text);
// The clipboard's text, empty when it holds none or cannot be read.
TString ClipboardToString();
// Tells the window system where the focused text field's caret is (game
// coordinates), so that an input method opens beside it.
void SetTextInputRect(const TRect& rect);
// Opens an http or https address in the user's browser. Other addresses are
// refused with a log line; a browser that fails to start is ignored.
void LaunchBrowser(const TString& url);

// 16 printable characters that identify the computer: the same on every run
// of a machine with a network card, random on one without.
TString GetComputerId();
// A new random (version 4) GUID as four 32-bit words: its 16 bytes read as
// four little-endian words in order (Data1; Data2 and Data3; Data4).
void NewGuid128(uint32_t words[4]);
void MakeGuid(uint32_t words[4]);
// A new GUID as 32 lower-case hexadecimal digits, "%08x" of each word.
TString GuidString();

// The canonical form of an existing path (symbolic links, "." and ".."
// resolved); empty when the path does not exist.
TString ShortPathOf(const TString& path);

}  // namespace RE50
