// Asset lists over a small asset index the test makes: masks with
// exclusions and sub-folders, options from SetFlags, animation parts, atlas
// groups and the failures of a list.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/assets/asset.h"
#include "core/files/asset_index.h"
#include "core/sprite/texture_atlas.h"
#include "core/ui/asset_list_loader.h"
#include "tests/assets/assets_fixture.h"

namespace RE50 {
namespace {

// The copy keeps the set's own order, so expected vectors are written in that sorted order.
std::vector<std::string> Names(const std::set<TString>& set) {
  std::vector<std::string> names;
  for (const TString& name : set) names.push_back(name.CStr());
  return names;
}

class AssetListTest : public AssetsTest {
 protected:
  // Twelve files across several folders, including nested menu and hud folders and animation
  // frames, make the index every list below is run against.
  void SetUp() override {
    AssetsTest::SetUp();
    for (const char* name : {"images/menu/a.png", "images/menu/old.png", "images/menu/deep/b.png", "images/a.png",
                             "images/b/c.png", "anims/walk.xml", "anims/walk0001.png", "anims/walk.png",
                             "anims/walker.png", "hud/bar.png", "hud/icons/x.png", "sounds/click.ogg"}) {
      AddAssetFile(name);
    }
  }
  // Writes the list file into the index and answers its name.
  std::string List(const std::string& text) {
    // Every call overwrites the same file and rescans the asset folder so the index sees the new
    // text. The name returned is relative to "assets".
    std::filesystem::create_directories("assets/lists");
    std::ofstream("assets/lists/list.lua") << text;
    ScanAssetFolder("assets", TString());
    return "lists/list.lua";
  }
  // Runs the list's table "gList" and answers what was collected.
  std::vector<std::string> Collect(TAssetLoader& loader, const std::string& text) {
    // EXPECT rather than ASSERT, so a failing case in a loop still lets the other cases run.
    EXPECT_TRUE(loader.LoadList(List(text).c_str(), "gList"));
    return Names(loader.CollectedFiles());
  }
  std::vector<std::string> Loaded(const TAssetLoader& loader) {
    std::vector<std::string> names;
    // The cast relies on each loaded asset being a TFakeAsset made by the fixture.
    for (const auto& asset : loader.Assets()) names.push_back(static_cast<TFakeAsset*>(asset.get())->name);
    return names;
  }
};

TEST_F(AssetListTest, MasksCollectSubFoldersAndExclusionsTakeNamesOut) {
  struct Case {
    const char* list;
    std::vector<std::string> expected;
  } cases[] = {
      {"gList = { 'images/menu/*', '-images/menu/old.png' }",
       {"images/menu/a.png", "images/menu/deep/b.png"}},
      // Add and Exclude stay in the folder; AddTree goes below it.
      {"Add('images/menu/*') gList = {}", {"images/menu/a.png", "images/menu/old.png"}},
      {"AddTree('images/menu/') ExcludeTree('images/menu/deep/') gList = {}",
       {"images/menu/a.png", "images/menu/old.png"}},
      // Nested lists and functions run in order.
      {"gList = { { 'hud/' }, function() Exclude('hud/bar.png') end }", {"hud/icons/x.png"}},
  };
  // A fresh loader per case keeps one case's collected names out of the next.
  for (const Case& c : cases) {
    TAssetLoader loader;
    EXPECT_EQ(Collect(loader, c.list), c.expected) << c.list;
  }
}

TEST_F(AssetListTest, OptionsComeFromEveryKeyThatPrefixesTheName) {
  TAssetLoader loader;
  EXPECT_EQ(Collect(loader, "SetFlags('images/', 'mipmap') SetFlags('images/b/', 'alpha') "
                            "SetFlags('images/a', 'slow') gList = { 'images/a.png', 'images/b/' }"),
            (std::vector<std::string>{"images/a.png?mipmap,slow", "images/b/c.png?alpha,mipmap"}));
  // An exclusion finds entries that carry options.
  TAssetLoader excluding;
  // The collected name is 'images/menu/old.png?mipmap', yet the plain exclusion still removes it.
  EXPECT_EQ(Collect(excluding, "SetFlags('images/', 'mipmap') gList = { 'images/menu/', '-images/menu/old.png' }"),
            (std::vector<std::string>{"images/menu/a.png?mipmap", "images/menu/deep/b.png?mipmap"}));
}

TEST_F(AssetListTest, AnimationPartsAreLeftToTheAnimation) {
  std::set<TString> names{"anims/walk.xml", "anims/walk0001.png", "anims/walk.png", "anims/walker.png",
                          "anims/walk_b.png"};
  // walk.xml is present, so walk0001.png and walk.png are dropped as its parts. walker.png and
  // walk_b.png stay.
  DropAnimationParts(names);
  EXPECT_EQ(Names(names), (std::vector<std::string>{"anims/walk.xml", "anims/walk_b.png", "anims/walker.png"}));

  TAssetLoader loader;
  ASSERT_TRUE(loader.LoadList(List("gList = { 'anims/' }").c_str(), "gList"));
  loader.Start();
  std::vector<std::string> loaded = Loaded(loader);
  std::sort(loaded.begin(), loaded.end());
  // No kind is registered for ".xml" here, so the animation itself fails
  // to load and says so.
  EXPECT_EQ(loaded, (std::vector<std::string>{"anims/walker.png"}));
  EXPECT_EQ(CountInLog("TAssetLoader Failed to load anims/walk.xml"), 1);
  // Start consumes the collected names, leaving the list empty.
  EXPECT_TRUE(loader.CollectedFiles().empty());
}

// The inner AsAtlas is folded into the outer one: only 'hud' is registered, and 'inner' is not.
TEST_F(AssetListTest, AnAtlasGroupBuildsOneAtlasWhenTheOutermostGroupEnds) {
  TAssetLoader loader;
  ASSERT_TRUE(loader.LoadList(
      List("gList = { AsAtlas{ name = 'hud', 'hud/bar.png', AsAtlas{ name = 'inner', 'hud/icons/' } }, "
           "'sounds/' }")
          .c_str(),
      "gList"));
  ASSERT_EQ(loader.Atlases().size(), 1u);
  EXPECT_EQ(m_manager->FindAsset("hud"), loader.Atlases()[0]);
  EXPECT_EQ(m_manager->FindAsset("inner"), nullptr);
  // The group's images went to the atlas, not to the loader's own list.
  EXPECT_EQ(Names(loader.CollectedFiles()), std::vector<std::string>{"sounds/click.ogg"});
  loader.Start();
  EXPECT_EQ(Loaded(loader), std::vector<std::string>{"sounds/click.ogg"});
}

TEST_F(AssetListTest, AnUnclosedGroupIsBuiltByStartAndAnEmptyStartDoesNothing) {
  TAssetLoader loader;
  // Start on a loader with nothing collected makes no asset and no atlas.
  loader.Start();
  EXPECT_TRUE(loader.Assets().empty());
  EXPECT_TRUE(loader.Atlases().empty());
  // _StartAtlas with no matching end keeps the group open after LoadList, so no atlas exists until
  // Start closes it.
  ASSERT_TRUE(loader.LoadList(List("_StartAtlas('open') Add('hud/') gList = {}").c_str(), "gList"));
  EXPECT_TRUE(loader.Atlases().empty());
  loader.Start();
  EXPECT_EQ(loader.Atlases().size(), 1u);
  EXPECT_NE(m_manager->FindAsset("open"), nullptr);
}

TEST_F(AssetListTest, BrokenListsAnswerFalseAndKeepWhatWasCollected) {
  TAssetLoader loader;
  // A missing file, a syntax error and a gList that is not a table each answer false.
  EXPECT_FALSE(loader.LoadList("missing.lua", "gList"));
  EXPECT_FALSE(loader.LoadList(List("gList = {").c_str(), "gList"));
  EXPECT_FALSE(loader.LoadList(List("gList = 5").c_str(), "gList"));
  // A function that raises an error is logged, but LoadList still answers true. Entries before it
  // stay, and 'sounds/' after it is not collected.
  EXPECT_TRUE(loader.LoadList(List("gList = { 'hud/bar.png', function() error('list broke') end, 'sounds/' }").c_str(),
                              "gList"));
  EXPECT_EQ(Names(loader.CollectedFiles()), std::vector<std::string>{"hud/bar.png"});
  EXPECT_GE(CountInLog("list broke"), 1);
}

TEST_F(AssetListTest, CleanFilesTakesOneStar) {
  TAssetLoader loader;
  ASSERT_TRUE(loader.LoadList(List("gOne = CleanFiles('a/**') gTwo = CleanFiles('a/')"
                                   " Add(gOne == 'a/*' and gTwo == 'a/' and 'hud/' or 'sounds/')")
                                  .c_str(),
                              ""));
  EXPECT_EQ(Names(loader.CollectedFiles()), std::vector<std::string>{"hud/bar.png"});
}

}  // namespace
}  // namespace RE50
