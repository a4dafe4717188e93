#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace RE50 {

// A short text recipe for a sound effect or a piece of music, one statement
// a line; a word that begins with "#" starts a comment to the end of the line:
//
//   rate 22050            sample rate, 8000 to 48000 (default 22050)
//   channels 2            1 or 2 (default 1)
//   quality 0.3           Vorbis quality, -0.1 to 1 (default 0.3)
//   length 4              seconds in all (default: where the last note ends)
//   tempo 120             beats a minute for "seq" (default 120)
//   attack 0.01           seconds to full volume, for the notes that follow
//   release 0.1           seconds from full volume to silence at each note's end
//   pan -0.5              -1 left to 1 right, for the notes that follow
//   note WAVE START LENGTH FROM [TO [VOLUME]]
//                         one note: seconds, Hz (sliding from FROM to TO)
//   seq WAVE BEAT VOLUME PITCH:BEATS ...
//                         a run of notes from beat BEAT on: PITCH is a note
//                         name with octave ("C4", "F#3", "Bb2") or "-" for a
//                         rest
//
// WAVE is sine, square, triangle, saw or noise. The noise is the same on
// every build, so the same recipe always makes the same sound.
enum class TWave { kSine, kSquare, kTriangle, kSaw, kNoise };

struct TSynthNote {
  TWave wave = TWave::kSine;
  double start = 0.0;
  double length = 0.0;
  double fromHz = 440.0;
  double toHz = 440.0;
  double volume = 0.5;
  double attack = 0.005;
  double release = 0.05;
  double pan = 0.0;
};

struct TSoundRecipe {
  int32_t rate = 22050;
  int32_t channels = 1;
  float quality = 0.3f;
  double length = -1.0;  // below 0: where the last note ends
  std::vector<TSynthNote> notes;

  int64_t FrameCount() const;
};

// Limits that keep a recipe from asking for more than a game sound needs.
constexpr double kMaxRecipeSeconds = 300.0;
constexpr size_t kMaxRecipeNotes = 20000;

// Reads a recipe; false with the first fault ("line 3: unknown wave 'sin'")
// in `error`.
bool ParseSoundRecipe(const std::string& text, TSoundRecipe& recipe, std::string& error);

// The frequency of a note name such as "A4" (440 Hz), "C#5" or "Eb3"; false
// when the text is none.
bool NoteFrequency(const std::string& name, double& hz);

// Mixes the recipe's notes into frames [first, first + count), one buffer a
// channel, clipped to -1..1.
void RenderSoundRecipe(const TSoundRecipe& recipe, int64_t first, int32_t count, float* const* channels);

}  // namespace RE50
