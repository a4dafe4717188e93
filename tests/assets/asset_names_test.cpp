/*
 * Tests the pure asset-name helpers: splitting a name into file, sub-asset and options, stripping
 * the options, and parsing option words. It also covers the canonical "?a,b" text and adding or
 * removing options. The expectations show that parsed options iterate sorted and without
 * duplicates. Adding or removing rewrites the name with its options in that canonical form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/assets/asset_names.h"

namespace RE50 {
namespace {

// Copies the words in the options' own iteration order, which the expected vectors below follow.
std::vector<std::string> Words(const TAssetOptions& options) {
  std::vector<std::string> words;
  for (const TString& word : options) {
    words.emplace_back(word.CStr());
  }
  return words;
}

TEST(AssetNamesTest, SplitsFileSubAssetAndOptions) {
  struct Case {
    const char* name;
    const char* file;
    const char* subAsset;
    const char* options;
  };
  // The file part keeps its extension or lacks it as written. An empty name gives three empty
  // parts.
  const Case cases[] = {
      {"tex/a.png", "tex/a.png", "", ""},
      {"tex/a?alpha", "tex/a", "", "?alpha"},
      {"scene.l3d<lid>", "scene.l3d", "<lid>", ""},
      {"scene<lid>?x,y", "scene", "<lid>", "?x,y"},
      // A "<" after the first "?" belongs to the options.
      {"a?x<y", "a", "", "?x<y"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const TAssetNameParts parts = SplitAssetName(c.name);
    EXPECT_STREQ(parts.file.CStr(), c.file) << c.name;
    EXPECT_STREQ(parts.subAsset.CStr(), c.subAsset) << c.name;
    EXPECT_STREQ(parts.options.CStr(), c.options) << c.name;
  }
}

TEST(AssetNamesTest, StripsTheOptionPart) {
  EXPECT_STREQ(StripAssetOptions("tex/a.png?alpha,mipmap").CStr(), "tex/a.png");
  EXPECT_STREQ(StripAssetOptions("tex/a.png").CStr(), "tex/a.png");
  EXPECT_STREQ(StripAssetOptions("?alpha").CStr(), "");
}

TEST(AssetNamesTest, ParsesOptionWords) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
  };
  // "?b,a,b" yields a and b: duplicates fold and the words come out sorted.
  const std::vector<Case> cases = {
      {"a.png", {}},
      {"a.png?", {}},
      {"a.png?b,a,b", {"a", "b"}},
      // A second "?" separates as "," does.
      {"a.png?mipmap?alpha", {"alpha", "mipmap"}},
      // Adjacent separators give an empty word; a trailing one gives none.
      {"a.png?x,,y,", {"", "x", "y"}},
      {"a.png?mask=m.png,group=2", {"group=2", "mask=m.png"}},
      // Case-sensitive: both stay.
      {"a?Alpha,alpha", {"Alpha", "alpha"}},
  };
  for (const Case& c : cases) {
    TAssetOptions options;
    ParseAssetOptions(c.name, options);
    EXPECT_EQ(Words(options), c.words) << c.name;
  }
}

TEST(AssetNamesTest, FormatsTheCanonicalOptionText) {
  TAssetOptions options;
  // No options format as an empty string, not a lone "?".
  EXPECT_STREQ(FormatAssetOptions(options).CStr(), "");
  ParseAssetOptions("?b,a,b", options);
  EXPECT_STREQ(FormatAssetOptions(options).CStr(), "?a,b");
}

TEST(AssetNamesTest, AddsAndRemovesOptions) {
  struct Case {
    bool add;
    const char* name;
    const char* options;
    const char* result;
  };
  // Removing a word that is absent, such as "none", changes nothing. Removing the last word drops
  // the "?". Adding a word already present keeps one copy.
  const Case cases[] = {
      {true, "tex/a.png?mipmap", "alpha", "tex/a.png?alpha,mipmap"},
      {false, "tex/a.png?alpha,mipmap", "mipmap", "tex/a.png?alpha"},
      {false, "tex/a.png?alpha", "alpha", "tex/a.png"},
      {true, "tex/a.png", "mipmap,alpha", "tex/a.png?alpha,mipmap"},
      {true, "tex/a.png?alpha", "alpha", "tex/a.png?alpha"},
      {false, "tex/a.png", "alpha", "tex/a.png"},
      {false, "tex/a.png?slow,alpha,mipmap", "mipmap,slow,none", "tex/a.png?alpha"},
      // The name's own options come out canonical as well.
      {true, "s.ogg?inmemory,group=2", "", "s.ogg?group=2,inmemory"},
  };
  for (const Case& c : cases) {
    const TString result = c.add ? AddAssetOptions(c.name, c.options) : RemoveAssetOptions(c.name, c.options);
    EXPECT_STREQ(result.CStr(), c.result) << (c.add ? "add " : "remove ") << c.options << " to " << c.name;
  }
}

}  // namespace
}  // namespace RE50
