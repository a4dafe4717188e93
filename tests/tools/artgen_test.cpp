// The picture tables of re50_artgen: values, choices and the faults a table
// author makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/artgen/art_table.h"

namespace RE50 {
namespace {

// Parse and draw in one call; either failing returns no pictures and leaves the message in error,
// so an empty result is how the tests detect a fault.
std::vector<TArtPicture> Draw(const std::string& text, std::string& error) {
  TArtTable table;
  std::vector<TArtPicture> pictures;
  if (!ParseArtTable(text, table, error) || !DrawArtTable(table, pictures, error)) return {};
  return pictures;
}

// Two lists of two choices make four items, with the first key varying slowest: gear_on, gear_off,
// ray_on, ray_off. ${paper-${state}} resolves the inner name first, so off picks paper-off,
// #888888; seal-on, set with no value, adds nothing.
TEST(ArtTableTest, ChoicesMultiplyAndValuesPickByOtherValues) {
  const std::string table =
      "# a family of buttons\n"
      "set paper-on #0000ff\n"
      "set paper-off #888888\n"
      "set seal-on\n"
      "template button 20 10\n"
      "<rect fill=\"${paper-${state}}\"/>${seal-on}<text>${part}</text>\n"
      "end\n"
      "item ${part}_${state} button part=gear|ray state=on|off\n";
  std::string error;
  const std::vector<TArtPicture> pictures = Draw(table, error);
  ASSERT_EQ(pictures.size(), 4u) << error;
  EXPECT_EQ(pictures[0].name, "gear_on");
  EXPECT_EQ(pictures[1].name, "gear_off");
  EXPECT_EQ(pictures[3].name, "ray_off");
  EXPECT_NE(pictures[1].svg.find("<rect fill=\"#888888\"/><text>gear</text>"), std::string::npos) << pictures[1].svg;
  EXPECT_NE(pictures[0].svg.find("width=\"20\" height=\"10\" viewBox=\"0 0 20 10\""), std::string::npos);
}

// rfind(fault, 0) == 0 checks that the message begins with the expected text. Statement faults
// name their own line; value and name faults are found while drawing and name the line of the
// item.
TEST(ArtTableTest, FaultsNameTheirLine) {
  struct Case {
    const char* table;
    const char* fault;
  };
  const std::vector<Case> cases = {
      {"set a b\ntemplate t 10 10\n<g/>\n", "line 2: a template without \"end\""},
      {"template t 0 10\nend\n", "line 1: \"template\" wants a name"},
      {"item a nothing\n", "line 1: unknown template 'nothing'"},
      {"template t 5 5\nend\nitem a t colour\n", "line 3: 'colour' is no KEY=VALUE"},
      {"frame x\n", "line 1: unknown statement 'frame'"},
      {"template t 5 5\n${fill}\nend\nitem a t\n", "item of line 4: 'fill' has no value"},
      {"set a ${b}\nset b ${a}\ntemplate t 5 5\n${a}\nend\nitem x t\n",
       "item of line 6: values that refer to each other without end"},
      {"template t 5 5\nend\nitem ../x t\n", "item of line 3: '../x' is no name below the folder"},
      {"template t 5 5\n${open\nend\nitem x t\n", "item of line 4: \"${\" without \"}\""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_TRUE(Draw(c.table, error).empty()) << c.table;
    EXPECT_EQ(error.rfind(c.fault, 0), 0u) << error;
  }
}

}  // namespace
}  // namespace RE50
