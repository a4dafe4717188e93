#pragma once
// Seeded mutation loops: every parser of outside data is fed the files of a
// small seed corpus kept beside its tests, changed at random (a fixed seed,
// so a failure repeats). The sanitizers of the test build catch what a
// changed input makes the parser do wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace RE50 {

// The files of a corpus folder, in name order.
inline std::vector<std::string> ReadCorpus(const std::string& folder) {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> seeds;
  for (const auto& path : paths) {
    std::ifstream in(path, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

// Runs of bytes that a reader's parser treats as one (XML's byte-order
// marks and white space), put in among the changes: in place of a byte or
// between two anywhere, or one to three of them right after one of the
// characters of `after` (XML's "<", where TinyXML passes them before a
// name).
struct TMutationRuns {
  std::vector<std::string> pieces;
  std::string after;
};

// One to four changes of a seed: flipped bits, bytes set to edge values,
// bytes inserted or removed, a run repeated, a piece of another seed
// spliced in, and the reader's runs, if it names any.
inline std::string Mutate(std::string input, const std::vector<std::string>& corpus, std::mt19937& random,
                          const TMutationRuns& runs = {}) {
  auto pick = [&](size_t bound) { return bound == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, bound - 1)(random); };
  static const unsigned char kEdgeBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xBF, 0xC0, 0xC6, 0xE2, 0xEF, 0xF0, 0xFF,
                                             '<',  '>',  '/',  '"',  '\'', '%',  '=',  '&',  '9'};
  const size_t changes = 1 + pick(4);
  for (size_t c = 0; c < changes; ++c) {
    switch (pick(runs.pieces.empty() ? 6 : 7)) {
      case 0:
        if (!input.empty()) input[pick(input.size())] ^= static_cast<char>(1u << pick(8));
        break;
      case 1:
        if (!input.empty()) input[pick(input.size())] = static_cast<char>(kEdgeBytes[pick(std::size(kEdgeBytes))]);
        break;
      case 2:
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(pick(input.size() + 1)),
                     static_cast<char>(kEdgeBytes[pick(std::size(kEdgeBytes))]));
        break;
      case 3:
        if (!input.empty()) {
          const size_t at = pick(input.size());
          input.erase(at, 1 + pick(std::min<size_t>(8, input.size() - at)));
        }
        break;
      case 4:
        if (!input.empty() && input.size() < 4096) {
          const size_t at = pick(input.size());
          const size_t length = 1 + pick(std::min<size_t>(16, input.size() - at));
          const std::string run = input.substr(at, length);
          for (size_t n = 1 + pick(8); n > 0; --n) input.insert(at, run);
        }
        break;
      case 6: {
        const size_t anchor = runs.after.empty() ? std::string::npos : input.find_first_of(runs.after, pick(input.size() + 1));
        if (anchor != std::string::npos && pick(2) == 0) {
          for (size_t n = 1 + pick(3); n > 0; --n) input.insert(anchor + 1, runs.pieces[pick(runs.pieces.size())]);
        } else {
          // In place of a byte (a name's letter, a quote) or between two.
          const size_t at = pick(input.size() + 1);
          input.replace(at, at < input.size() ? pick(2) : 0, runs.pieces[pick(runs.pieces.size())]);
        }
        break;
      }
      default: {
        const std::string& other = corpus[pick(corpus.size())];
        if (!other.empty()) {
          const size_t from = pick(other.size());
          input.insert(pick(input.size() + 1), other.substr(from, 1 + pick(other.size() - from)));
        }
        break;
      }
    }
  }
  return input;
}

// Feeds every seed unchanged, then `rounds` mutated inputs, to the parser
// (runs: as for Mutate). For a longer hunt by hand: RE50_MUTATION_SCALE
// multiplies the rounds and RE50_MUTATION_SEED is added to the seed.
inline void RunMutationLoop(const std::string& corpusFolder, int rounds, uint32_t seed,
                            const std::function<void(const std::string&)>& parse, const TMutationRuns& runs = {}) {
  if (const char* scale = std::getenv("RE50_MUTATION_SCALE")) rounds *= std::max(1, std::atoi(scale));
  if (const char* extra = std::getenv("RE50_MUTATION_SEED")) seed += static_cast<uint32_t>(std::atoi(extra));
  const std::vector<std::string> corpus = ReadCorpus(corpusFolder);
  ASSERT_FALSE(corpus.empty()) << corpusFolder;
  for (const std::string& input : corpus) parse(input);
  std::mt19937 random(seed);
  for (int round = 0; round < rounds; ++round) {
    std::string input = corpus[static_cast<size_t>(round) % corpus.size()];
    // Some inputs build on the last mutation, so changes pile up.
    for (int depth = std::uniform_int_distribution<int>(1, 3)(random); depth > 0; --depth) {
      input = Mutate(std::move(input), corpus, random, runs);
    }
    parse(input);
  }
}

}  // namespace RE50
