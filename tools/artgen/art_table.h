#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace RE50 {

// A table of pictures of one family (icons, cursors, part buttons, boards,
// comic stills), one statement a line; a word that begins with "#" at the
// start of a line makes the line a comment:
//
//   set NAME [TEXT]         a value for ${NAME}: the rest of the line, or empty
//   template NAME W H       an SVG body of W x H pixels, up to "end"
//   ...
//   end
//   item OUT TEMPLATE KEY=VALUE ...
//                           one picture OUT.svg drawn from the template with
//                           the item's values; a value "a|b|c" makes one
//                           picture for each choice (every such key
//                           multiplies), and OUT may use ${KEY}
//
// "${NAME}" is replaced by its value, innermost first, so "${fill-${state}}"
// picks a value by another one. A value's text may use other values in turn.
struct TArtPicture {
  std::string name;  // the output's name below the output folder, without ".svg"
  std::string svg;
};

struct TArtTable {
  std::map<std::string, std::string> values;
  struct TTemplate {
    int32_t width = 0;
    int32_t height = 0;
    std::string body;
  };
  std::map<std::string, TTemplate> templates;
  struct TItem {
    std::string out;
    std::string templateName;
    std::vector<std::pair<std::string, std::string>> values;
    int32_t line = 0;
  };
  std::vector<TItem> items;
};

// Limits that keep a table from asking for more than a family of game
// pictures needs.
constexpr size_t kMaxArtPictures = 2000;
constexpr int32_t kMaxArtSide = 2048;
constexpr int32_t kMaxArtExpansions = 10000;

// Reads a table; false with the first fault ("line 3: ...") in `error`.
bool ParseArtTable(const std::string& text, TArtTable& table, std::string& error);

// Replaces every "${NAME}" of `text` with its value in `values`; false with
// the fault in `error` for an unknown name, an unclosed "${" or values that
// refer to each other without end.
bool ExpandArtText(const std::string& text, const std::map<std::string, std::string>& values, std::string& out,
                   std::string& error);

// Every picture of the table, in item order.
bool DrawArtTable(const TArtTable& table, std::vector<TArtPicture>& pictures, std::string& error);

}  // namespace RE50
