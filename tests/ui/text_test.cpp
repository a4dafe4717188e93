// The string table, the font table and rich-text layout without an engine:
// strings files and fonts are memory files of the name map, the fonts are
// the built-in one (made by our font tool) and small ones made here.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/files/memory_file.h"
#include "core/files/name_map.h"
#include "core/settings/settings.h"
#include "core/ui/font_manager.h"
#include "core/ui/rich_text.h"
#include "core/ui/string_table.h"
#include "core/vecdraw/builtin_font.h"
#include "core/vecdraw/mini_vec_draw.h"
#include "core/vecdraw/mini_vec_font.h"
#include "platform/renderer/pixel_texture.h"
#include "tests/render/render_fixture.h"
#include "tests/vecdraw/outline_builder.h"

namespace RE50 {
namespace {

using TRows = std::vector<std::pair<std::string, std::string>>;

// Only "<", ">" and "&" are escaped, which is all that text inside an element needs.
std::string EscapeXml(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
  }
  return out;
}

// A spreadsheet as the office program saves it; a row with an empty text
// has only its label cell.
std::string Sheet(const TRows& rows) {
  std::string xml =
      "<?xml version=\"1.0\"?>\n<Workbook><Worksheet ss:Name=\"Sheet1\"><Table>\n";
  // The label and text cells carry a style attribute, and an empty cell sits between them, as a
  // saved sheet may have. The reader has to skip both.
  for (const auto& [label, text] : rows) {
    xml += "<Row>\n<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">" + EscapeXml(label) +
           "</Data></Cell>\n";
    if (!text.empty()) {
      xml += "<Cell/><Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">" + EscapeXml(text) +
             "</Data></Cell>\n";
    }
    xml += "</Row>\n";
  }
  return xml + "</Table></Worksheet></Workbook>\n";
}

// Writes the value least significant byte first, four bytes in all.
void PutLe32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// Compresses into a buffer of compressBound size and then shrinks it to the size zlib reports. The
// return code is not checked.
std::string Compress(const std::string& plain) {
  uLongf size = compressBound(plain.size());
  std::string stream(size, '\0');
  compress(reinterpret_cast<Bytef*>(stream.data()), &size,
           reinterpret_cast<const Bytef*>(plain.data()), plain.size());
  stream.resize(size);
  return stream;
}

// Lays out the "ZXML" magic, the compressed length, the plain length and then the stream. The
// lengths are passed apart from the stream so that tests can write headers that disagree with it.
std::string Zxml(const std::string& stream, uint32_t compressedLength, uint32_t plainLength) {
  std::string file = "ZXML";
  PutLe32(file, compressedLength);
  PutLe32(file, plainLength);
  return file + stream;
}

// Memory files must outlive their use: the fixture keeps their bytes.
class TextFilesTest : public ::testing::Test {
 protected:
  // TearDown runs before the members are destroyed, so the name map lets go of the memory files
  // while files_ still holds their bytes. It also resets the stringtest setting, which a test may
  // have turned on.
  void TearDown() override {
    ClearNameMap();
    SetConfig("stringtest", "0");
  }
  // Each file's bytes live in their own heap string behind a unique_ptr. When files_ grows it
  // moves only the pointers, so the address given to AddMemoryFile stays valid.
  void AddFile(const std::string& name, std::string bytes) {
    files_.push_back(std::make_unique<std::string>(std::move(bytes)));
    AddMemoryFile(name.c_str(), files_.back()->data(), files_.back()->size());
  }

  // Collects the log lines written during the test, for Count and Contains.
  TLogCapture log;

 private:
  std::vector<std::unique_ptr<std::string>> files_;
};

using StringTableTest = TextFilesTest;

// The cases show the rules: "%%" is a literal percent; %1% to %5% take the arguments, with empty
// ones giving nothing; %0% and %6% fail as "#####"; %label% expands that label once, without
// expanding its own %1%; an argument is expanded the same way; an unmatched "%" inside the text
// fails, but a lone one at the very end is kept and logged.
TEST_F(StringTableTest, ExpandsEscapesAgainstFiveArguments) {
  AddFile("strings.xml", Sheet({{"pct", "100%%"},
                                {"of", "%1% of %2%"},
                                {"zero", "%0%"},
                                {"six", "%6%"},
                                {"five", "a%5%b"},
                                {"inner", "raw %1% text"},
                                {"arg", "[%1%]"},
                                {"nested", "x %inner% y"},
                                {"nestedmissing", "x %nolabel% y"},
                                {"tail", "100%"},
                                {"lone", "50% off"},
                                {"empty", ""},
                                {"wide", "äöü %1%"}}));
  TStringTable table;
  ASSERT_TRUE(table.Load("strings.xml"));
  struct TCase {
    const char* label;
    std::vector<const char*> arguments;
    const char* expected;
  } cases[] = {
      {"pct", {}, "100%"},
      {"of", {"3", "7"}, "3 of 7"},
      {"zero", {}, "#####"},
      {"six", {}, "#####"},
      {"five", {}, "ab"},
      {"arg", {"%inner%"}, "[raw %1% text]"},
      {"arg", {"%%"}, "[%]"},
      {"arg", {"%inner"}, "#####"},
      {"arg", {"%nolabel%"}, "#####"},
      {"arg", {"50% off"}, "[50% off]"},
      {"nested", {}, "x raw %1% text y"},
      {"nestedmissing", {}, "#####"},
      {"tail", {}, "100%"},
      {"lone", {}, "#####"},
      {"empty", {}, ""},
      {"wide", {"ß"}, "äöü ß"},
      {"nolabel", {}, "#####"},
  };
  for (const TCase& c : cases) {
    // Five arguments are always passed; those a case does not set stay empty.
    TString arguments[5];
    for (size_t i = 0; i < c.arguments.size(); ++i) {
      arguments[i] = c.arguments[i];
    }
    EXPECT_STREQ(table.Format(c.label, arguments[0], arguments[1], arguments[2], arguments[3],
                              arguments[4])
                     .CStr(),
                 c.expected)
        << c.label;
  }
  // Only the Format of "nestedmissing" looks up the missing inner label, so the message appears
  // exactly once.
  EXPECT_EQ(log.Count(" ##### : Missing string for label 'nestedmissing'"), 1);
  EXPECT_TRUE(log.Contains("Non-matched percent (%) escape found in string tail, '100%'"));
  EXPECT_TRUE(log.Contains(" ##### : Missing string for label 'nolabel'"));
}

// The setting is turned on after Load and still takes effect, so the masking happens at Format
// time. Every character but the space becomes "x", and a missing label still gives "#####".
TEST_F(StringTableTest, StringTestModeMasksAllButSpaces) {
  AddFile("strings.xml", Sheet({{"hello", "Hello there"}}));
  TStringTable table;
  ASSERT_TRUE(table.Load("strings.xml"));
  SetConfig("stringtest", "1");
  EXPECT_STREQ(table.Format("hello").CStr(), "xxxxx xxxxx");
  EXPECT_STREQ(table.Format("missing").CStr(), "#####");
}

// The hand-written rows test the reader on its own. Known named and numeric entities are decoded,
// in decimal or in hex of either case, while unknown or malformed ones stay as written. Cells
// after the text are ignored. An empty row adds nothing. Of two rows with the same label the later
// wins. A text cut off before its closing tag is stored empty. That leaves five entries.
TEST_F(StringTableTest, RowsCellsAndEntities) {
  const std::string raw =
      "<Workbook><Row><Cell><Data ss:Type=\"String\">markup</Data></Cell>"
      "<Cell><Data ss:Type=\"String\">&lt;b&gt;Bold&lt;/b&gt; &amp; &quot;q&quot; &apos;a&apos; "
      "&#233;&#xE9;&#xe9; &foo; &#xZZ; &#;</Data></Cell><Cell><Data>ignored</Data></Cell></Row>"
      "<Row><Cell/><Cell><Data>second</Data></Cell><Cell><Data>2</Data></Cell></Row>"
      "<Row></Row><Row><Cell><Data>only</Data></Cell></Row>"
      "<Row><Cell><Data>dup</Data></Cell><Cell><Data>first</Data></Cell></Row>"
      "<Row><Cell><Data>dup</Data></Cell><Cell><Data>later</Data></Cell></Row>"
      "<Row><Cell><Data>cut</Data></Cell><Cell><Data>no end";
  AddFile("strings.xml", raw);
  TStringTable table;
  ASSERT_TRUE(table.Load("strings.xml"));
  EXPECT_STREQ(table.RawText("markup").CStr(),
               "<b>Bold</b> & \"q\" 'a' ééé &foo; &#xZZ; &#;");
  EXPECT_STREQ(table.RawText("second").CStr(), "2");  // the first non-empty cell is the label
  EXPECT_TRUE(table.Has("only"));
  EXPECT_STREQ(table.Format("only").CStr(), "");
  EXPECT_STREQ(table.RawText("dup").CStr(), "later");
  EXPECT_TRUE(table.Has("cut"));  // its text has no closing "<": an empty text
  EXPECT_STREQ(table.RawText("cut").CStr(), "");
  EXPECT_EQ(table.Size(), 5u);

  // A cell that begins past the row's end belongs to the next row.
  const char text[] = "<Row><Cell/></Row><Row><Data>x</Data>";
  // Searching from text + 1 skips the first "<Row", so rowEnd points at the second row.
  const char* rowEnd = std::strstr(text + 1, "<Row");
  TString out = "old";
  // With the limit at the second row, the one Data element lies past it. The call returns null and
  // empties out, overwriting its earlier "old".
  EXPECT_EQ(ReadDataCell(rowEnd, text + 1, text + sizeof text - 1, out), nullptr);
  EXPECT_TRUE(out.IsEmpty());
  // With no limit the same search crosses into the next row and reads "x".
  EXPECT_NE(ReadDataCell(nullptr, text + 1, text + sizeof text - 1, out), nullptr);
  EXPECT_STREQ(out.CStr(), "x");
}

// The file loaded last overrides labels it shares and keeps the rest. The compressed twin loads
// the same two entries, and a failed Load keeps what the table already had.
TEST_F(StringTableTest, LaterFilesWinAndCompressedTwinsMatch) {
  const std::string plain = Sheet({{"title", "Plain"}, {"keep", "Kept"}});
  AddFile("strings.xml", plain);
  AddFile("strings_extra.xml", Sheet({{"title", "Extra"}}));
  const std::string stream = Compress(plain);
  AddFile("zstrings.xml", Zxml(stream, static_cast<uint32_t>(stream.size()),
                               static_cast<uint32_t>(plain.size())));

  TStringTable table;
  ASSERT_TRUE(table.LoadReplacing("strings.xml"));
  ASSERT_TRUE(table.Load("strings_extra.xml"));
  EXPECT_STREQ(table.Format("title").CStr(), "Extra");
  EXPECT_STREQ(table.Format("keep").CStr(), "Kept");

  TStringTable twin;
  ASSERT_TRUE(twin.Load("zstrings.xml"));
  EXPECT_EQ(twin.Size(), 2u);
  EXPECT_STREQ(twin.Format("title").CStr(), "Plain");
  EXPECT_FALSE(twin.Load("nothing.xml"));
  EXPECT_EQ(twin.Size(), 2u);
}

// Each case first loads a good file under its own name, so a Size of 1 afterwards proves the bad
// file added nothing and took nothing away.
TEST_F(StringTableTest, HostileCompressedHeadersFailCleanly) {
  const std::string plain = Sheet({{"title", "Plain"}});
  const std::string stream = Compress(plain);
  const auto length = static_cast<uint32_t>(stream.size());
  std::string broken = stream;
  // Flipping bits of one byte in the middle corrupts the stream while leaving the header's lengths
  // correct.
  broken[broken.size() / 2] = static_cast<char>(broken[broken.size() / 2] ^ 0x5A);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"huge_plain.xml", Zxml(stream, length, 0xFFFFFFFFu)},
      {"past_end.xml", Zxml(stream, length + 1000, static_cast<uint32_t>(plain.size()))},
      {"broken_stream.xml", Zxml(broken, length, static_cast<uint32_t>(plain.size()))},
      {"short_plain.xml", Zxml(stream, length, 4)},
      {"header_only.xml", "ZXML\x01"},
  };
  for (const auto& c : cases) {
    AddFile(c.name, c.bytes);
    TStringTable table;
    AddFile(std::string("ok_") + c.name, Sheet({{"kept", "yes"}}));
    ASSERT_TRUE(table.Load((std::string("ok_") + c.name).c_str()));
    EXPECT_FALSE(table.Load(c.name)) << c.name;
    EXPECT_EQ(table.Size(), 1u) << c.name;
    EXPECT_TRUE(log.Contains(std::string("ERROR: Compressed strings file ") + c.name +
                             " could not be inflated"))
        << c.name;
  }
}

// When a FLASH_ label is present only those labels are listed. In old.xml, which has none,
// "flash01_02" is listed but "flashy" is not.
TEST_F(StringTableTest, FlashStrings) {
  AddFile("both.xml", Sheet({{"FLASH_title", "T"}, {"flash01_02", "F"}, {"other", "O"}}));
  AddFile("old.xml", Sheet({{"flash01_02", "F"}, {"flashy", "no"}, {"other", "O"}}));
  TStringTable both;
  ASSERT_TRUE(both.Load("both.xml"));
  std::vector<TString> list;
  both.GetFlashStrings(list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_STREQ(list[0].CStr(), "FLASH_title");

  TStringTable old;
  ASSERT_TRUE(old.Load("old.xml"));
  list.clear();
  old.GetFlashStrings(list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_STREQ(list[0].CStr(), "flash01_02");
}

// The first %s takes the first string and the second %s the second, and a third %s starts again at
// the first. %1% and %2% pick by number in any order.
TEST(FormatTwoStringsTest, TheSecondSpecTakesTheSecondString) {
  EXPECT_STREQ(FormatTwoStrings("%s and %s", "a", "b").CStr(), "a and b");
  EXPECT_STREQ(FormatTwoStrings("%2% before %1%", "a", "b").CStr(), "b before a");
  EXPECT_STREQ(FormatTwoStrings("%s %s %s", "a", "b").CStr(), "a b a");
}

// ---------------------------------------------------------------------------
// Fonts

struct TGlyph {
  uint32_t code;
  // Written into the glyph entry as a 16-bit value in font units.
  int16_t advance;
};

// An "MVC4" image whose glyphs are squares 1 unit wide and 8 units tall.
std::string MakeFont(const std::vector<TGlyph>& glyphs) {
  std::string image = "MVC4";
  auto put16 = [&](uint32_t value) {
    image += static_cast<char>(value & 0xFF);
    image += static_cast<char>((value >> 8) & 0xFF);
  };
  // A 16-bit glyph count follows the magic, and the header is zero-padded to 12 bytes.
  put16(static_cast<uint32_t>(glyphs.size()));
  image.resize(12, '\0');
  // Entries are 18 bytes each, nine 16-bit values, so the single outline every glyph points at
  // starts right after the last entry.
  const uint32_t outline = static_cast<uint32_t>(12 + 18 * glyphs.size());
  for (const TGlyph& glyph : glyphs) {
    put16(glyph.code & 0xFFFF);
    put16(glyph.code >> 16);
    // These four values are the same for every glyph the helper writes.
    put16(0);
    put16(128);
    put16(static_cast<uint16_t>(-1024));
    put16(256);
    put16(static_cast<uint16_t>(glyph.advance));
    put16(outline & 0xFFFF);
    put16(outline >> 16);
  }
  TOutlineBuilder square;
  // One filled rectangle from (0, -8) to (1, 0), the outline every glyph of the image shares.
  square.Layer().Fill(1).Rect(0, -8, 1, 0).End();
  image.append(square.bytes.begin(), square.bytes.end());
  return image;
}

// The glyph count of the built-in font, loaded once and kept in a static for every later call.
int32_t BuiltinCount() {
  static const int32_t count = [] {
    TMiniVecFont font;
    font.Load(std::vector<uint8_t>(BuiltinFontData(), BuiltinFontData() + BuiltinFontSize()));
    return font.GetCount();
  }();
  return count;
}

using FontManagerTest = TextFilesTest;

// The first lookup of a name with no file, and no default.mvec either, answers with the built-in
// font. The result is cached, so a file added later under that name is not picked up, and no "Font
// not found" line is logged.
TEST_F(FontManagerTest, MissingNamesAreLookedUpOnce) {
  TFontManager fonts;
  TMiniVecFont* first = fonts.GetFont("fonts/late.mvec");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetCount(), BuiltinCount());  // no default.mvec either: the built-in font
  AddFile("fonts/late.mvec", MakeFont({{'A', 128}}));
  EXPECT_EQ(fonts.GetFont("fonts/late.mvec"), first);
  EXPECT_EQ(first->GetCount(), BuiltinCount());
  EXPECT_FALSE(log.Contains("Font not found: fonts/late.mvec"));
}

// "__DEFAULT" and "" both name the built-in font even when a default.mvec file exists. A missing
// or broken font name gets the two-glyph default.mvec instead.
TEST_F(FontManagerTest, ReservedNameIsTheBuiltInFont) {
  AddFile(kDefaultFontName, MakeFont({{'A', 128}, {'W', 128}}));
  // A header whose glyph count is not followed by any glyph data, so the file cannot load.
  AddFile("fonts/broken.mvec", "MVC4\xff\xff");
  TFontManager fonts;
  TMiniVecFont* builtin = fonts.GetFont("__DEFAULT");
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(builtin->GetCount(), BuiltinCount());
  EXPECT_EQ(fonts.GetFont(""), builtin);
  EXPECT_EQ(fonts.GetFont(kDefaultFontName)->GetCount(), 2);
  EXPECT_EQ(fonts.GetFont("fonts/missing.mvec")->GetCount(), 2);  // replaced by default.mvec
  EXPECT_EQ(fonts.GetFont("fonts/broken.mvec")->GetCount(), 2);   // so is a broken file
  fonts.Clear();
  EXPECT_EQ(fonts.Size(), 0u);
}

// Every name without a usable file is answered by the one loaded replacement,
// not a copy of it per name: a game may name many fonts it does not ship.
TEST_F(FontManagerTest, NamesWithoutAFileShareOneReplacement) {
  struct TCase {
    bool defaultFile;
    const char* replacement;
  };
  AddFile("fonts/broken.mvec", "MVC4\xff\xff");
  // Without default.mvec first: the built-in font answers.
  for (const TCase& c : {TCase{false, "__DEFAULT"}, TCase{true, kDefaultFontName}}) {
    SCOPED_TRACE(c.replacement);
    if (c.defaultFile) {
      AddFile(kDefaultFontName, MakeFont({{'A', 128}, {'W', 128}}));
    }
    TFontManager fonts;
    TMiniVecFont* missing = fonts.GetFont("fonts/missing.mvec");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(fonts.GetFont("fonts/other.mvec"), missing);
    EXPECT_EQ(fonts.GetFont("fonts/broken.mvec"), missing);
    EXPECT_EQ(fonts.GetFont(kDefaultFontName), missing);
    EXPECT_EQ(fonts.GetFont(c.replacement), missing);
  }
}

// FontHasGlyph(text, code, fallback): "B" is missing from the small font but is found once the
// fallback is allowed, and U+E000 is in neither.
TEST_F(FontManagerTest, GlyphsWithAndWithoutTheFallback) {
  AddFile("fonts/small.mvec", MakeFont({{'A', 128}, {'W', 128}}));
  TFontManager fonts;
  const TRichText text("", 100, 100, 0, "fonts/small.mvec", 16, TColor(1, 1, 1, 1), &fonts);
  EXPECT_TRUE(FontHasGlyph(text, 'A', false));
  EXPECT_FALSE(FontHasGlyph(text, 'B', false));
  EXPECT_TRUE(FontHasGlyph(text, 'B', true));  // the fallback is the built-in font here
  EXPECT_FALSE(FontHasGlyph(text, 0xE000, true));
}

// ---------------------------------------------------------------------------
// Rich text

class RichTextTest : public TextFilesTest {
 protected:
  // Defaults: a 400-pixel wrap width, a 300-pixel box, size 16 and white, with fonts from the
  // fixture's manager.
  std::unique_ptr<TRichText> Make(const char* text, int32_t wrap = 400, int32_t flags = 0,
                                  int32_t box = 300, const char* face = "") {
    return std::make_unique<TRichText>(text, wrap, box, flags, face, 16, TColor(1, 1, 1, 1), &fonts);
  }
  // Characters of the text each line shows (tags left out), one text per line.
  static std::vector<std::string> LineTexts(const TRichText& text) {
    std::vector<std::string> out;
    const TString& source = text.GetText();
    for (const auto& line : text.Lines()) {
      std::string shown;
      for (const TTextRun& run : line->runs) {
        // first and last are inclusive character indexes into the source text.
        for (int32_t i = run.first; i <= run.last; ++i) {
          const uint32_t c = source.CharAt(i);
          shown += c == kSoftHyphen ? std::string("-") : source.Substring(i, 1).CStr();
        }
      }
      out.push_back(shown);
    }
    return out;
  }
  // The right end of a line is the endX of its last run.
  static int32_t Width(const TTextLine& line) { return line.runs.back().endX; }

  TFontManager fonts;
};

// The backslash stops "<b>" from being a tag, so one non-bold run reaches index 5, the "B".
// EscapeRichText puts a backslash before "<" and before "\" and leaves ">" alone, and a trailing
// backslash escaped that way cannot turn later markup into bold.
TEST_F(RichTextTest, BackslashMakesMarkupLiteral) {
  const auto text = Make("A\\<b>B");
  ASSERT_EQ(text->LineCount(), 1);
  const TTextLine& line = *text->Lines()[0];
  ASSERT_EQ(line.runs.size(), 1u);
  EXPECT_EQ(line.runs[0].bold, 0);
  EXPECT_EQ(line.runs[0].last, 5);
  EXPECT_EQ(EscapeRichText("<b>a\\b</b>"), TString("\\<b>a\\\\b\\</b>"));
  const auto escaped = Make(EscapeRichText("<b>x\\").CStr());
  ASSERT_EQ(escaped->LineCount(), 1);
  EXPECT_EQ(escaped->Lines()[0]->runs.size(), 1u);
  EXPECT_EQ(escaped->Lines()[0]->runs[0].bold, 0);
}

TEST_F(RichTextTest, BreaksLongWordsSpacesAndSoftHyphens) {
  const auto one = Make("one two");
  const int32_t oneTwo = Width(*one->Lines()[0]);
  const int32_t oneOnly = Width(*Make("one")->Lines()[0]);
  // A wrap width just over "one" breaks at the space, and the line's width does not include the
  // space.
  const auto wrapped = Make("one two", oneOnly + 2);
  EXPECT_EQ(LineTexts(*wrapped), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(Width(*wrapped->Lines()[0]), oneOnly);
  EXPECT_LT(oneOnly, oneTwo);

  const int32_t mm = Width(*Make("MMM")->Lines()[0]);
  // With no space to break at, a word is cut wherever the next glyph would pass the width: nine Ms
  // in a width of three Ms plus one make three lines.
  const auto word = Make("MMMMMMMMM", mm + 1);
  EXPECT_EQ(LineTexts(*word), (std::vector<std::string>{"MMM", "MMM", "MMM"}));
  const auto narrow = Make("MW", 2);  // every glyph wider than the box still makes a line
  EXPECT_EQ(LineTexts(*narrow), (std::vector<std::string>{"M", "W"}));

  // Unbroken, a soft hyphen takes no width. At a break it shows as "-" at the end of the first
  // line, which is why the width allows "abc-".
  const auto unbroken = Make("abc\u00ADdef");
  EXPECT_EQ(LineTexts(*unbroken), (std::vector<std::string>{"abcdef"}));
  EXPECT_EQ(Width(*unbroken->Lines()[0]), Width(*Make("abcdef")->Lines()[0]));
  const int32_t abc = Width(*Make("abc-")->Lines()[0]);
  const auto hyphenated = Make("abc\u00ADdef", abc + 2);
  EXPECT_EQ(LineTexts(*hyphenated), (std::vector<std::string>{"abc-", "def"}));

  const auto noWrap = Make("one two three", oneOnly + 2, TRichText::kNoWrap);
  EXPECT_EQ(noWrap->LineCount(), 1);
}

TEST_F(RichTextTest, AlignmentTagsAndBreaks) {
  const auto text = Make("<center>word</center>more", 200);
  ASSERT_EQ(text->LineCount(), 3);
  const auto& lines = text->Lines();
  EXPECT_EQ(lines[0]->height, 0);
  EXPECT_EQ(lines[1]->height, 16);
  EXPECT_EQ(lines[1]->anchorX, 100);
  EXPECT_LT(lines[1]->offsetX, -10.0f);
  EXPECT_EQ(lines[2]->anchorX, 0);
  EXPECT_EQ(lines[2]->height, 16);
  const auto br = Make("<br>");
  ASSERT_EQ(br->LineCount(), 1);
  EXPECT_EQ(br->Lines()[0]->height, 16);
  // The pad adds to the height of the line it ends: 16 + 5 = 21.
  const auto pad = Make("a<br pad='5'>b");
  EXPECT_EQ(pad->Lines()[0]->height, 21);
  // kRight anchors at 199, the last pixel of the 200-pixel width.
  const auto right = Make("a", 200, TRichText::kRight);
  EXPECT_EQ(right->Lines()[0]->anchorX, 199);

  // Two 16-pixel lines make 32. Centred in a box of 100 they anchor at 50 with offset -16. At the
  // bottom they anchor at 100 with offset -32, so the bounds run from 68 to 100.
  const auto centred = Make("a<br>b", 200, TRichText::kVCenter, 100);
  EXPECT_EQ(centred->VerticalAnchor(), 50);
  EXPECT_FLOAT_EQ(centred->VerticalOffset(), -16.0f);
  const auto bottom = Make("a<br>b", 200, TRichText::kBottom, 100);
  EXPECT_EQ(bottom->VerticalAnchor(), 100);
  EXPECT_FLOAT_EQ(bottom->VerticalOffset(), -32.0f);
  TRect bounds;
  bottom->GetBounds(bounds, 1.0f);
  EXPECT_EQ(bounds.top, 68);
  EXPECT_EQ(bounds.bottom, 100);
}

// A bare eight-digit colour is read as RGBA, so alpha is 0x80. The same digits after "#" are read
// as ARGB: alpha 1, red 0, blue 0x80.
TEST_F(RichTextTest, FontColoursAndOutlines) {
  const auto eight = Make("<font color='ff000080'>x");
  const TColor half = eight->Lines()[0]->runs.back().color;
  EXPECT_FLOAT_EQ(half.r, 1.0f);
  EXPECT_FLOAT_EQ(half.g, 0.0f);
  EXPECT_NEAR(half.a, 128.0f / 255.0f, 1e-6);
  const auto nine = Make("<font color='#ff000080'>x");
  const TColor blue = nine->Lines()[0]->runs.back().color;
  EXPECT_FLOAT_EQ(blue.r, 0.0f);
  EXPECT_NEAR(blue.b, 128.0f / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(blue.a, 1.0f);

  const auto plain = Make("MMMM");
  const auto wide = Make("<outline size='3' track='wide'>MMMM");
  // A wide outline of 3 adds 6 per glyph, 24 over four Ms, and 6 to the line height. Without a
  // size the outline is 2 and not wide.
  EXPECT_NEAR(Width(*wide->Lines()[0]) - Width(*plain->Lines()[0]), 24, 1);
  EXPECT_EQ(wide->Lines()[0]->height, plain->Lines()[0]->height + 6);
  const auto narrow = Make("<outline color='00ff00'>M");
  const TTextRun& run = narrow->Lines()[0]->runs.back();
  EXPECT_FLOAT_EQ(run.outlineSize, 2.0f);
  EXPECT_FLOAT_EQ(run.outlineColor.g, 1.0f);
  EXPECT_EQ(run.wide, 0);

  const auto styles = Make("<b>b</b><i>i</i><u>u</u><font size='24' face='fonts/none.mvec'>f");
  const auto& runs = styles->Lines()[0]->runs;
  EXPECT_EQ(runs[1].bold, 1);
  EXPECT_EQ(runs[3].italic, 1);
  EXPECT_GT(runs[3].italicShift, 0.0f);
  EXPECT_EQ(runs[5].underline, 1);
  EXPECT_EQ(runs.back().size, 24);
  // A face with no file still applies its size, which sets the line height to 24.
  EXPECT_EQ(styles->Lines()[0]->height, 24);
}

TEST_F(RichTextTest, LinksHitTestingAndHighlight) {
  const auto text = Make("go <a id='next' color='00ff00'>next</a> or <a>stay</a>", 400);
  const TTextLine& line = *text->Lines()[0];
  const TTextRun* link = nullptr;
  for (const TTextRun& run : line.runs) {
    if (run.linkId == "next") link = &run;
  }
  ASSERT_NE(link, nullptr);
  EXPECT_FLOAT_EQ(link->linkColor.g, 1.0f);
  // The hit point is built as the layout places the run: anchor, plus the middle of the run, plus
  // the line's offset. y 8 lies inside the 16-pixel line and y 40 lies below it.
  const int32_t inside = line.anchorX + (link->startX + link->endX) / 2 + static_cast<int32_t>(line.offsetX);
  EXPECT_EQ(text->LinkAt(TPoint(inside, 8)), TString("next"));
  EXPECT_TRUE(text->LinkAt(TPoint(inside, 40)).IsEmpty());
  EXPECT_TRUE(text->LinkAt(TPoint(1, 8)).IsEmpty());
  // HighlightLinkAt returns true only when the highlighted link changes: the first call sets
  // "next", the second stays on it, and nullopt clears it.
  EXPECT_TRUE(text->HighlightLinkAt(TPoint(inside, 8)));
  EXPECT_FALSE(text->HighlightLinkAt(TPoint(inside, 9)));
  EXPECT_EQ(text->HighlightedLink(), TString("next"));
  EXPECT_TRUE(text->HighlightLinkAt(std::nullopt));
  EXPECT_TRUE(text->HighlightedLink().IsEmpty());
}

// The count runs from the last line upward in a 50-pixel box. Three 16-pixel lines take 48 and
// fit, four take 64, so the first 7 lines are left out. At scale 0.25 all ten take 40, so none
// are. With spacing 10 added to each line, two lines take 52, so only the last fits.
TEST_F(RichTextTest, LinesThatFitCountsFromTheEnd) {
  const auto text = Make("1<br>2<br>3<br>4<br>5<br>6<br>7<br>8<br>9<br>10", 400, 0, 50);
  ASSERT_EQ(text->LineCount(), 10);
  EXPECT_EQ(text->LinesThatFit(1.0f), 7);  // lines 8 to 10 fit, line 7 does not
  EXPECT_EQ(text->LinesThatFit(0.25f), 0);
  text->SetLineSpacing(10);
  EXPECT_EQ(text->LinesThatFit(1.0f), 9);
}

// Forty pushes go past the 31 entries the style stack stores, and the forty pops still come back
// to size 16 and anchor 0.
TEST_F(RichTextTest, DeepNestingStaysBalanced) {
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += "<font size='" + std::to_string(20 + i) + "'><center>";
  deep += "x";
  for (int i = 0; i < 40; ++i) deep += "</font></center>";
  deep += "y";
  const auto text = Make(deep.c_str(), 400);
  const TTextLine& last = *text->Lines().back();
  EXPECT_EQ(last.runs.back().size, 16);
  EXPECT_EQ(last.anchorX, 0);
  bool sawX = false;
  for (const auto& line : text->Lines()) {
    for (const TTextRun& run : line->runs) {
      if (run.hasCharacters && run.first <= static_cast<int32_t>(deep.find('x')) &&
          run.last >= static_cast<int32_t>(deep.find('x'))) {
        EXPECT_EQ(run.size, 20 + 30);  // entry 31 is the last stored; deeper pushes change nothing
        sawX = true;
      }
    }
  }
  EXPECT_TRUE(sawX);
}

// Sizes from markup are bounded as they are read: three lines of size two
// thousand million would overflow the total height, a huge tab position the
// pen, an endless outline the line height. Font and outline sizes are
// bounded further, to what the 800x600 picture can show (600 pixels, 32 for
// an outline), since drawing costs what they ask; an outline also to its
// run's font size, past which it shows as one blot (whichever tag came
// first).
TEST_F(RichTextTest, MarkupSizesAreBoundedWhenRead) {
  const struct {
    const char* markup;
    int32_t runSize;
    float outline;
  } cases[] = {
      {"<font size='2000000000'>a<br>b<br>c", 600, 0.0f},
      {"<font size='10000'>a", 600, 0.0f},
      {"<font size='601'>a", 600, 0.0f},
      {"<font size='600'>a", 600, 0.0f},
      {"<font size='72'>a", 72, 0.0f},
      {"<font size='-2147483648'>a<br>b", 0, 0.0f},
      {"<tab pos='2000000000'>a<br><tab pos='-2000000000'>b", 16, 0.0f},
      {"<font size='72'><outline size='1e39' track='wide'>a<br>b<br>c", 72, 32.0f},
      {"<font size='72'><outline size='10000'>abcde", 72, 32.0f},
      {"<font size='72'><outline size='32.5'>a", 72, 32.0f},
      {"<outline size='3'>a", 16, 3.0f},
      {"<outline size='nan' track='wide'>a", 16, 0.0f},
      {"<outline size='16'>a", 16, 16.0f},
      {"<outline size='16.5' track='wide'>a", 16, 16.0f},
      {"<font size='2'><outline size='32'>word word", 2, 2.0f},
      {"<outline size='8'><font size='4'>a", 4, 4.0f},
      {"<font size='0'><outline>a", 0, 0.0f},
  };
  // Every case must lay out at least one line with a sane total height, and no line's wide outline
  // may pass 32.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markup);
    const auto text = Make(c.markup);
    ASSERT_GE(text->LineCount(), 1);
    EXPECT_EQ(text->Lines()[0]->runs.back().size, c.runSize);
    EXPECT_EQ(text->Lines()[0]->runs.back().outlineSize, c.outline);
    EXPECT_GE(text->TotalHeight(), 0);
    EXPECT_LE(text->TotalHeight(), 1000000);  // three bounded lines, far from overflow
    for (const auto& line : text->Lines()) EXPECT_LE(line->wideOutline, 32.0f);
  }
}

// A "br" pad is bounded as the sizes are: above, by the picture's height
// (past it the lines after are off the picture anyway); below, by the
// line's own height, so that lines never run upward and the sums of
// heights, with the line spacing added, stay far inside int32.
TEST_F(RichTextTest, BreakPadsAreBoundedWhenRead) {
  const struct {
    const char* markup;
    int32_t firstHeight;
    int32_t total;
  } cases[] = {
      {"a<br pad='2147483647'>b<br pad='2147483647'>c", 616, 1248},
      {"a<br pad='601'>b", 616, 632},
      {"a<br pad='600'>b", 616, 632},
      {"a<br pad='5'>b", 21, 37},
      {"a<br pad='-4'>b", 12, 28},
      {"a<br pad='-16'>b", 0, 16},
      {"a<br pad='-200'>b<br pad='-200'>c", 0, 16},
      {"a<br pad='-2147483648'>b", 0, 16},
      {"<font size='200'>W<br pad='-200'>W<br pad='-201'>W", 0, 200},
  };
  // For every case a huge line spacing still yields no fitting line, with no overflow, and a hit
  // test finds no link. A pad of 2147483647 is bounded to 600, so a line takes 16 + 600 = 616 and
  // the three lines total 616 + 616 + 16 = 1248.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markup);
    const auto text = Make(c.markup);
    ASSERT_GE(text->LineCount(), 2);
    EXPECT_EQ(text->Lines()[0]->height, c.firstHeight);
    EXPECT_EQ(text->TotalHeight(), c.total);
    text->SetLineSpacing(2147483000);
    EXPECT_EQ(text->LinesThatFit(1.0f), text->LineCount());
    EXPECT_TRUE(text->LinkAt(TPoint(2, 2)).IsEmpty());
  }
}

// One text draws at most sixteen times the pixels of the 800x600 picture:
// letters stacked in one place by tabs or by pads stop there, while a
// picture full of small outlined words is drawn whole.
TEST_F(RichTextTest, ATextDrawsAtMostSixteenPicturesOfPixels) {
  const auto repeat = [](const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  };
  // 16 * 800 * 600 = 7,680,000 pixels, the largest drawing any one text may send.
  constexpr uint64_t kBound = 16 * 800 * 600;
  const struct {
    std::string markup;
    bool reachesBound;
  } cases[] = {
      {"<font size='200'><outline size='32'>" + repeat("W<tab pos='1'>", 800), true},
      {"<font size='200'><outline size='32'>" + repeat("W<br pad='-200'>", 800), true},
      {"<font size='2'><outline size='2'>" + repeat("word ", 20000), false},
      {"<font size='100'><outline size='4'>" + repeat("abcdefghijklmnopqrstuvwxyz", 4), false},
  };
  const std::shared_ptr<TPixelTexture> target = TPixelTexture::Create(800, 600, true, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markup.substr(0, 60));
    const auto text = Make(c.markup.c_str(), 800, 0, 600);
    TZtMiniVecDraw& drawer = TZtMiniVecDraw::Instance();
    // SentPixels keeps counting across draws, so the difference is what this text sent.
    const uint64_t before = drawer.SentPixels();
    text->Draw(TVec2(0.0f, 0.0f), 600.0f, 1.0f, 1.0f, true, target);
    const uint64_t sent = drawer.SentPixels() - before;
    if (c.reachesBound) {
      EXPECT_GE(sent, kBound);
      EXPECT_LT(sent, kBound + 400 * 400);  // and no further than the glyph that reached it
    } else {
      EXPECT_LT(sent, kBound);
    }
  }
  // The bound message is logged once in the whole test, although two of the texts reach the bound.
  EXPECT_EQ(log.Count("Rich text: a text drawing more than 16 times the picture's pixels is drawn no further"), 1);
}

// With no font manager every layout logs a missing font once. SetText lays the text out again and
// logs again, naming the new text.
TEST_F(RichTextTest, MissingFontIsLoggedOncePerLayout) {
  TRichText text("abc def", 400, 100, 0, "", 16, TColor(1, 1, 1, 1), nullptr);
  EXPECT_EQ(log.Count("ERROR: FONT missing in text when attempting to render string abc def."), 1);
  text.SetText("ghi");
  EXPECT_EQ(log.Count("ERROR: FONT missing in text when attempting to render string ghi."), 1);
}

// "b" is missing from the small font, so its run keeps the small font as ownFont but draws with
// the default-name font. The last run has no own font.
TEST_F(RichTextTest, FallbackFontStandsInForMissingCharacters) {
  AddFile("fonts/small.mvec", MakeFont({{'A', 128}, {'W', 128}}));
  const auto text = Make("AbA\xEE\x80\x80", 400, 0, 300, "fonts/small.mvec");
  const auto& runs = text->Lines()[0]->runs;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].ownFont, fonts.GetFont("fonts/small.mvec"));
  EXPECT_EQ(runs[1].font, fonts.GetFont(kDefaultFontName));
  EXPECT_EQ(runs[1].first, 1);
  EXPECT_EQ(runs[1].last, 1);
  EXPECT_EQ(runs[2].ownFont, nullptr);
  EXPECT_EQ(runs[2].endX, runs[2].startX + 2);  // 'A' is one unit wide; U+E000 is nowhere
}

}  // namespace
}  // namespace RE50
