// Seeded mutation loops over the file layer's parsers of outside data: pack
// files and XML (plain and "ZXML"), fed changed copies of the seed corpus.
#include <gtest/gtest.h>

#include <string>

#include "tests/files/files_fixture.h"
#include "tests/files/parser_inputs.h"
#include "tests/support/mutation_loop.h"

namespace RE50 {
namespace {

using FilesMutationTest = FilesTest;

const std::string kCorpus = RE50_TEST_CORPUS;

TEST_F(FilesMutationTest, PacksReadOnlyWhatTheyHold) {
  RunMutationLoop(kCorpus + "/packs", 1500, 108, [](const std::string& input) { FeedPack(input); });
}

// The byte-order marks and white space go in among the changes, anywhere and
// right after "<": the parser passes marks as white space in UTF-8 alone,
// and passes both between "<" and a name, and the scan must count what it
// reads.
TEST_F(FilesMutationTest, XmlNeverLeavesItsTextNorRecursesPastTheLimit) {
  RunMutationLoop(
      kCorpus + "/xml", 4000, 109,
      [](const std::string& input) { EXPECT_TRUE(FeedXml(input)) << "the shape scan and the parse disagree: " << input; },
      {{"\xEF\xBB\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBF", " ", "\t", "\n"}, "<"});
}

}  // namespace
}  // namespace RE50
