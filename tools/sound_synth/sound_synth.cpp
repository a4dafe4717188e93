// Our sound maker: turns a text recipe (see sound_recipe.h) into an Ogg
// Vorbis file. The build runs it on every recipe in assets-src/.
//
//   re50_sound_synth RECIPE OUTPUT.ogg
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/sound_synth/sound_recipe.h"
#include "tools/sound_synth/vorbis_writer.h"
#include "tools/tool_usage/tool_usage.h"

constexpr const char* kUsage =
    "usage: re50_sound_synth RECIPE OUTPUT.ogg\n"
    "Makes a sound effect or a piece of music from a short text recipe (waves, notes and runs\n"
    "of pitches) and writes it as Ogg Vorbis. tools/sound_synth/sound_recipe.h describes the\n"
    "recipe. The build runs it on every assets-src/**/*.sound.\n";

int main(int argc, char** argv) {
  if (RE50::AsksForHelp(argc, argv)) return RE50::PrintUsage(kUsage, true);
  if (argc != 3) return RE50::PrintUsage(kUsage, false);
  // The whole recipe is read as raw bytes into one string before parsing.
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "re50_sound_synth: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  RE50::TSoundRecipe recipe;
  std::string error;
  if (!RE50::ParseSoundRecipe(text.str(), recipe, error)) {
    // The parser's message already names the line, so the output reads "RECIPE: line N: ...".
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // WriteOggVorbis pulls frames in chunks through the lambda. Each chunk is rendered from the
  // parsed recipe, which outlives the call, and the total comes from FrameCount.
  const bool written = RE50::WriteOggVorbis(
      argv[2], recipe.rate, recipe.channels, recipe.FrameCount(), recipe.quality,
      [&recipe](int64_t first, int32_t count, float* const* channels) {
        RE50::RenderSoundRecipe(recipe, first, count, channels);
      });
  if (!written) {
    std::fprintf(stderr, "re50_sound_synth: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
