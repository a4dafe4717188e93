// Seeded mutation loops over the engine string's ways in from outside: bytes
// become strings and are searched, cut and changed; texts become Format
// templates.
#include <gtest/gtest.h>

#include <string>

#include "tests/base/string_inputs.h"
#include "tests/support/mutation_loop.h"

namespace RE50 {
namespace {

const std::string kCorpus = RE50_TEST_CORPUS;

TEST(StringMutationTest, OutsideBytesKeepEveryOperationInsideTheText) {
  RunMutationLoop(kCorpus + "/strings", 4000, 103,
                  [](const std::string& input) { EXPECT_TRUE(FeedString(input)) << input; });
}

TEST(FormatMutationTest, AnyTemplateGivesABoundedTextOfItsValues) {
  RunMutationLoop(kCorpus + "/format", 4000, 106,
                  [](const std::string& input) { EXPECT_TRUE(FeedFormat(input)) << input; });
}

}  // namespace
}  // namespace RE50
