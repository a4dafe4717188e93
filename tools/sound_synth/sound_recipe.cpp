/*
 * Parses the line-based recipe text into a TSoundRecipe and mixes its notes into float sample
 * buffers. ParseSoundRecipe carries a style note (attack, release, pan) and a tempo that shape
 * every later "note" or "seq" line, and it stops at the first bad line. FrameCount turns the
 * explicit length, or the latest note end, into frames at the sample rate. RenderSoundRecipe
 * computes any window of frames from the recipe alone. A caller can therefore pull the sound in
 * chunks, and each chunk matches what one long render would give.
 */
#include "tools/sound_synth/sound_recipe.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>

namespace RE50 {

namespace {

// The names must match exactly in lower case, so "Sine" or "sin" fail and leave `wave` unchanged.
bool ParseWave(const std::string& word, TWave& wave) {
  static const std::map<std::string, TWave> kWaves = {{"sine", TWave::kSine},
                                                      {"square", TWave::kSquare},
                                                      {"triangle", TWave::kTriangle},
                                                      {"saw", TWave::kSaw},
                                                      {"noise", TWave::kNoise}};
  auto found = kWaves.find(word);
  if (found == kWaves.end()) {
    return false;
  }
  wave = found->second;
  return true;
}

// Where a comment begins: a "#" that starts a word, so that "F#4" is a
// pitch.
size_t CommentStart(const std::string& line) {
  for (size_t at = 0; at < line.size(); ++at) {
    // In "F#4 # hum" the '#' at index 1 follows 'F' and is kept. The '#' at index 4 follows a
    // space, so it starts the comment.
    if (line[at] == '#' && (at == 0 || std::isspace(static_cast<unsigned char>(line[at - 1])) != 0)) {
      return at;
    }
  }
  // npos makes the caller's substr keep the whole line.
  return std::string::npos;
}

// Reads one number that must lie in [low, high].
bool ReadNumber(std::istringstream& words, double low, double high, double& value) {
  std::string word;
  if (!(words >> word)) {
    return false;
  }
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  // strtod must consume the whole word, so "3x" fails. Infinities and NaN are rejected, and so is
  // a missing word. `value` may still be overwritten when the call fails.
  return end != word.c_str() && *end == '\0' && std::isfinite(value) && value >= low && value <= high;
}

// A repeatable noise: the same value for the same note and sample on every
// build and every machine.
float NoiseAt(uint64_t seed, int64_t index) {
  // Seed and index are mixed by multiply and xor-shift steps, so neighbouring indexes give
  // unrelated values. No state is kept between calls.
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(index);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  // The top 53 bits divided by 2^52 lie in [0, 2), and subtracting 1 maps them to [-1, 1).
  return static_cast<float>(static_cast<double>(x >> 11) / static_cast<double>(1ull << 52) - 1.0);
}

double WaveAt(TWave wave, double phase) {
  // Only the fractional part of the phase counts, so phase may grow without bound; 2.25 acts as
  // 0.25.
  const double cycle = phase - std::floor(phase);
  switch (wave) {
    case TWave::kSine:
      return std::sin(2.0 * std::numbers::pi * cycle);
    case TWave::kSquare:
      return cycle < 0.5 ? 1.0 : -1.0;
    case TWave::kTriangle:
      // The triangle runs -1 at 0, 0 at 0.25, 1 at 0.5 and 0 again at 0.75.
      return cycle < 0.5 ? 4.0 * cycle - 1.0 : 3.0 - 4.0 * cycle;
    case TWave::kSaw:
      return 2.0 * cycle - 1.0;
    case TWave::kNoise:
      // Noise is made by NoiseAt in RenderSoundRecipe. Here it yields 0.
      break;
  }
  return 0.0;
}

// The level ramps linearly up over `attack` and down over the last `release` seconds, taking the
// lower of the two where they overlap. With length 1, attack 0.1 and release 0.2, t = 0.05 gives
// 0.5 and t = 0.9 also gives 0.5. Past the note's end it is held at 0.
double Envelope(const TSynthNote& note, double t) {
  double level = 1.0;
  if (note.attack > 0.0 && t < note.attack) {
    level = t / note.attack;
  }
  const double left = note.length - t;
  if (note.release > 0.0 && left < note.release) {
    level = std::min(level, left / note.release);
  }
  return std::max(level, 0.0);
}

// Reads a "seq" line's BEAT VOLUME PITCH:BEATS ... into notes of the
// recipe, each shaped like `note`.
bool ParseRun(std::istringstream& words, double tempo, TSynthNote note, TSoundRecipe& recipe, std::string& error) {
  // `beat` is the running position. Each step, including a "-" rest, advances it by its count.
  double beat = 0.0;
  if (!ReadNumber(words, 0.0, 100000.0, beat) || !ReadNumber(words, 0.0, 1.0, note.volume)) {
    error = "seq wants WAVE BEAT VOLUME PITCH:BEATS ...";
    return false;
  }
  // At tempo 120 a beat is 0.5 s, so "C4:2" at beat 4 starts at 2 s and lasts 1 s.
  const double secondsPerBeat = 60.0 / tempo;
  std::string step;
  while (words >> step) {
    const size_t colon = step.find(':');
    // A step with no colon gets an empty stream, which ReadNumber rejects.
    std::istringstream beats(colon == std::string::npos ? std::string() : step.substr(colon + 1));
    double count = 0.0;
    if (!ReadNumber(beats, 0.0, 1000.0, count)) {
      error = "'" + step + "' wants PITCH:BEATS";
      return false;
    }
    const std::string pitch = step.substr(0, colon);
    if (pitch != "-") {
      if (!NoteFrequency(pitch, note.fromHz)) {
        error = "unknown pitch '" + pitch + "'";
        return false;
      }
      // Run notes never slide: TO is always FROM.
      note.toHz = note.fromHz;
      note.start = beat * secondsPerBeat;
      note.length = count * secondsPerBeat;
      if (note.start + note.length > kMaxRecipeSeconds) {
        error = "the run goes past " + std::to_string(static_cast<int>(kMaxRecipeSeconds)) + " seconds";
        return false;
      }
      if (recipe.notes.size() >= kMaxRecipeNotes) {
        error = "too many notes";
        return false;
      }
      recipe.notes.push_back(note);
    }
    beat += count;
  }
  return true;
}

}  // namespace

// An explicit length wins even when notes run past it; otherwise the latest note end is used. The
// result is capped at kMaxRecipeSeconds and rounded up, so 1.00001 s at 22050 Hz gives 22051
// frames.
int64_t TSoundRecipe::FrameCount() const {
  double seconds = length;
  if (seconds < 0.0) {
    seconds = 0.0;
    for (const TSynthNote& note : notes) {
      seconds = std::max(seconds, note.start + note.length);
    }
  }
  return static_cast<int64_t>(std::ceil(std::min(seconds, kMaxRecipeSeconds) * rate));
}

bool NoteFrequency(const std::string& name, double& hz) {
  static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') {
    return false;
  }
  // Indexing is safe only because the letter was checked to be A to G.
  int semitone = kSemitones[name[0] - 'A'];
  size_t at = 1;
  if (name[at] == '#') {
    ++semitone;
    ++at;
  } else if (name[at] == 'b') {
    --semitone;
    ++at;
  }
  // The octave must be a single digit 0 to 8 and the last character, so "C10" and "C4x" fail.
  if (at + 1 != name.size() || name[at] < '0' || name[at] > '8') {
    return false;
  }
  const int octave = name[at] - '0';
  // For "C#5": semitone 1, octave 5, fromA4 = 12 + 1 - 9 = 4, so hz = 440 × 2^(4/12) ≈ 554.37.
  // "Cb4" gives semitone -1 and comes out as B3.
  const int fromA4 = (octave - 4) * 12 + semitone - 9;
  hz = 440.0 * std::pow(2.0, fromA4 / 12.0);
  return true;
}

bool ParseSoundRecipe(const std::string& text, TSoundRecipe& recipe, std::string& error) {
  // Starting from defaults keeps nothing of an earlier recipe. On failure the recipe keeps
  // whatever was read before the bad line.
  recipe = TSoundRecipe();
  TSynthNote style;  // attack, release and pan for the notes that follow
  double tempo = 120.0;
  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  // `lineNumber` is captured by reference, so each error names the line being read.
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(lineNumber) + ": " + what;
    return false;
  };
  while (std::getline(lines, line)) {
    ++lineNumber;
    line = line.substr(0, CommentStart(line));
    std::istringstream words(line);
    std::string command;
    if (!(words >> command)) {
      continue;
    }
    double value = 0.0;
    if (command == "rate") {
      if (!ReadNumber(words, 8000, 48000, value)) {
        return fail("rate wants 8000 to 48000 Hz");
      }
      // A fractional rate is truncated: 22050.7 becomes 22050.
      recipe.rate = static_cast<int32_t>(value);
    } else if (command == "channels") {
      if (!ReadNumber(words, 1, 2, value) || value != std::floor(value)) {
        return fail("channels wants 1 or 2");
      }
      recipe.channels = static_cast<int32_t>(value);
    } else if (command == "quality") {
      if (!ReadNumber(words, -0.1, 1.0, value)) {
        return fail("quality wants -0.1 to 1");
      }
      recipe.quality = static_cast<float>(value);
    } else if (command == "length") {
      if (!ReadNumber(words, 0.0, kMaxRecipeSeconds, value)) {
        return fail("length wants 0 to " + std::to_string(static_cast<int>(kMaxRecipeSeconds)) + " seconds");
      }
      recipe.length = value;
    } else if (command == "tempo") {
      if (!ReadNumber(words, 1.0, 1000.0, tempo)) {
        return fail("tempo wants 1 to 1000 beats a minute");
      }
    } else if (command == "attack" || command == "release") {
      if (!ReadNumber(words, 0.0, 10.0, value)) {
        return fail(command + " wants 0 to 10 seconds");
      }
      (command == "attack" ? style.attack : style.release) = value;
    } else if (command == "pan") {
      if (!ReadNumber(words, -1.0, 1.0, style.pan)) {
        return fail("pan wants -1 to 1");
      }
    } else if (command == "note" || command == "seq") {
      std::string waveName;
      // The note copies the style as it stands now. Later attack, release or pan lines do not
      // change notes already read.
      TSynthNote note = style;
      if (!(words >> waveName) || !ParseWave(waveName, note.wave)) {
        return fail("unknown wave '" + waveName + "'");
      }
      if (command == "note") {
        if (!ReadNumber(words, 0.0, kMaxRecipeSeconds, note.start) ||
            !ReadNumber(words, 0.0, kMaxRecipeSeconds, note.length) ||
            !ReadNumber(words, 0.0, 20000.0, note.fromHz)) {
          return fail("note wants WAVE START LENGTH FROM [TO [VOLUME]]");
        }
        note.toHz = note.fromHz;
        // TO and VOLUME are optional. Only if text remains must it be a valid number, so "note
        // sine 0 1 440" keeps toHz at fromHz and volume at 0.5.
        if (words >> std::ws && !words.eof() && !ReadNumber(words, 0.0, 20000.0, note.toHz)) {
          return fail("note's TO wants 0 to 20000 Hz");
        }
        if (words >> std::ws && !words.eof() && !ReadNumber(words, 0.0, 1.0, note.volume)) {
          return fail("note's VOLUME wants 0 to 1");
        }
        if (recipe.notes.size() >= kMaxRecipeNotes) {
          return fail("too many notes");
        }
        recipe.notes.push_back(note);
      } else if (!ParseRun(words, tempo, note, recipe, error)) {
        // ParseRun's message is passed through `fail` so it gains the line number.
        return fail(error);
      }
    } else {
      return fail("unknown statement '" + command + "'");
    }
    std::string extra;
    // This catches trailing words after a complete statement. A "seq" line never has any, because
    // ParseRun reads every word.
    if (words >> extra) {
      return fail("unexpected '" + extra + "'");
    }
  }
  // A recipe with no notes and no positive length, or with only zero-length notes, gives 0 frames
  // and is refused.
  if (recipe.FrameCount() == 0) {
    error = "the recipe makes no sound";
    return false;
  }
  return true;
}

// `channels` must point to recipe.channels buffers of at least `count` floats each. They are
// cleared first, so earlier contents never leak in.
void RenderSoundRecipe(const TSoundRecipe& recipe, int64_t first, int32_t count, float* const* channels) {
  for (int32_t c = 0; c < recipe.channels; ++c) {
    std::fill(channels[c], channels[c] + count, 0.0f);
  }
  const double rate = recipe.rate;
  for (size_t n = 0; n < recipe.notes.size(); ++n) {
    const TSynthNote& note = recipe.notes[n];
    // Start and length are rounded to frames. At 22050 Hz a note starting at 0.5 s begins at frame
    // 11025.
    const int64_t noteFirst = static_cast<int64_t>(std::llround(note.start * rate));
    const int64_t noteFrames = static_cast<int64_t>(std::llround(note.length * rate));
    const int64_t from = std::max(first, noteFirst);
    // The loop covers only the overlap of the window and the note. For the window 8192..12288 and
    // a note from 11025 on, it runs 11025 to 12287; with no overlap it does not run.
    const int64_t to = std::min(first + count, noteFirst + noteFrames);
    // Equal-power panning keeps a centred note as loud as a mono one.
    const double angle = (note.pan + 1.0) * std::numbers::pi / 4.0;
    // pan -1 to 1 maps to an angle 0 to π/2. Centre gives both gains 1, and -1 gives left √2 and
    // right 0. In mono only the first gain, 1, is used.
    const double gains[2] = {recipe.channels == 1 ? 1.0 : std::cos(angle) * std::numbers::sqrt2,
                             std::sin(angle) * std::numbers::sqrt2};
    const double slide = note.length > 0.0 ? (note.toHz - note.fromHz) / note.length : 0.0;
    for (int64_t frame = from; frame < to; ++frame) {
      const double t = static_cast<double>(frame - noteFirst) / rate;
      // The phase integrates the sliding frequency, so a slide has no clicks.
      const double phase = note.fromHz * t + 0.5 * slide * t * t;
      // The noise seed is the note's place in the list and the index counts from the note's own
      // first frame. The samples therefore do not depend on how the frames are split into windows.
      const double wave = note.wave == TWave::kNoise ? NoiseAt(n + 1, frame - noteFirst) : WaveAt(note.wave, phase);
      const double sample = wave * note.volume * Envelope(note, t);
      for (int32_t c = 0; c < recipe.channels; ++c) {
        channels[c][frame - first] += static_cast<float>(sample * gains[c]);
      }
    }
  }
  for (int32_t c = 0; c < recipe.channels; ++c) {
    // Clipping comes after all notes are summed, so loud overlaps flatten instead of wrapping.
    std::for_each(channels[c], channels[c] + count, [](float& s) { s = std::clamp(s, -1.0f, 1.0f); });
  }
}

}  // namespace RE50
