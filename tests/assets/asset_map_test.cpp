/*
 * Tests TAssetMap, the name-to-asset table that sits in front of the manager. The cases cover
 * slash normalisation, typed getters, missing-name logging, auto load and loading through
 * AddAsset. Auto load starts off, as the "auto load set to false" lines show. Each test gets a
 * fresh fixture, so m_map starts empty.
 */
#include <memory>

#include "core/assets/asset_manager.h"
#include "core/assets/asset_map.h"
#include "tests/assets/assets_fixture.h"

namespace RE50 {
namespace {

class AssetMapTest : public AssetsTest {
 protected:
  TAssetMap m_map;
};

// Backslashes are turned into forward slashes both when adding and when looking up, so either
// spelling finds the other.
TEST_F(AssetMapTest, BackslashesMeanForwardSlashes) {
  auto texture = Make<TFakeTexture>("t");
  m_map.AddAsset("ui/button.png", texture, false);
  EXPECT_EQ(m_map.GetTexture<TFakeTexture>("ui\\button.png"), texture);
  auto other = Make<TFakeTexture>("o");
  m_map.AddAsset("ui\\other.png", other, false);
  EXPECT_EQ(m_map.GetTexture<TFakeTexture>("ui/other.png"), other);
}

// A getter of the wrong class answers null and logs nothing; only the matching getter returns the
// sound.
TEST_F(AssetMapTest, AGetterOfTheWrongClassAnswersEmptyQuietly) {
  auto sound = Make<TFakeSound>("s");
  m_map.AddAsset("click", sound, false);
  EXPECT_FALSE(m_map.GetTexture<TFakeTexture>("click"));
  EXPECT_FALSE(m_map.GetAnimatedTexture<TFakeContainer>("click"));
  EXPECT_EQ(m_map.GetSound<TFakeSound>("click"), sound);
  EXPECT_EQ(LogText(), "");
}

TEST_F(AssetMapTest, AMissingNameIsLoggedOncePerName) {
  struct Case {
    TAssetMap::TKind kind;
    const char* line;
  };
  const Case cases[] = {
      {TAssetMap::kTextureKind, "Texture asset not found: gone/t (auto load set to false)\n"},
      {TAssetMap::kAnimatedTextureKind, "Animated texture asset not found: gone/a (auto load set to false)\n"},
      {TAssetMap::kSoundKind, "Sound asset not found: gone/s\n"},
  };
  // Three passes, yet each kind's line appears once. "gone\\t" is logged as "gone/t", after
  // normalisation.
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_FALSE(m_map.GetTexture<TFakeTexture>("gone\\t"));
    EXPECT_FALSE(m_map.GetAnimatedTexture<TFakeContainer>("gone/a"));
    EXPECT_FALSE(m_map.GetSound<TFakeSound>("gone/s"));
  }
  for (const Case& c : cases) {
    EXPECT_EQ(CountInLog(c.line), 1) << c.line;
  }
  // A name added later is answered.
  auto sound = Make<TFakeSound>("s");
  m_map.AddAsset("gone/s", sound, false);
  EXPECT_EQ(m_map.GetSound<TFakeSound>("gone/s"), sound);
}

TEST_F(AssetMapTest, AutoLoadLoadsAndKeepsTheAsset) {
  AddAssetFile("sfx/click.ogg");
  m_map.SetAutoLoad(true);
  // Auto load resolves the extension through the manager. The map then keeps a strong reference,
  // so the asset outlives the caller's pointer until Clear.
  std::shared_ptr<TFakeSound> sound = m_map.GetSound<TFakeSound>("sfx\\click");
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->name, "sfx/click.ogg");
  // The map's reference keeps the asset in the cache.
  std::weak_ptr<TFakeSound> watch = sound;
  sound.reset();
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(m_map.GetSound<TFakeSound>("sfx/click"), watch.lock());
  EXPECT_EQ(m_made.size(), 1u);
  m_map.Clear();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(LogText(), "");
}

TEST_F(AssetMapTest, AutoLoadOfAMissingFileLogsOncePerName) {
  m_map.SetAutoLoad(true);
  // Three failed calls give each log line once. Each call still tries again, so the file added
  // below is found.
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_FALSE(m_map.GetTexture<TFakeTexture>("nowhere"));
  }
  EXPECT_EQ(CountInLog("TAssetManager::LoadAsset: Failed to find assetName nowhere"), 1);
  EXPECT_EQ(CountInLog("TAssetMap::AddAsset: Error loading nowhere\n"), 1);
  EXPECT_EQ(CountInLog("Texture asset not found: nowhere (auto load set to true)\n"), 1);
  // Still tried on every call: a file that turns up is loaded.
  AddAssetFile("nowhere.png");
  EXPECT_TRUE(m_map.GetTexture<TFakeTexture>("nowhere"));
}

TEST_F(AssetMapTest, AddAssetLoadsThroughTheManager) {
  AddAssetFile("a.png");
  AddAssetFile("b.ogg");
  // The list ends at nullptr. "missing" logs the manager's line first, then the map's.
  const char* const names[] = {"a", "b", "missing", nullptr};
  m_map.AddAssetList(names);
  EXPECT_TRUE(m_map.GetTexture<TFakeTexture>("a"));
  EXPECT_TRUE(m_map.GetSound<TFakeSound>("b"));
  EXPECT_EQ(CountInLog("TAssetMap::AddAsset: Error loading missing\n"), 1);
  // The manager's own line comes first.
  const std::string log = LogText();
  EXPECT_LT(log.find("Failed to find assetName missing"), log.find("Error loading missing"));

  // A null asset with a true third argument logs nothing. A null list is accepted.
  m_map.AddAsset("quiet", nullptr, true);
  EXPECT_EQ(CountInLog("Error loading quiet"), 0);
  m_map.AddAssetList(nullptr);
}

TEST_F(AssetMapTest, AFailedTextureStaysInTheMap) {
  AddAssetFile("broken.bad");
  // A null asset makes the map load the name through the manager. The texture whose load fails
  // stays in the map and is returned again.
  m_map.AddAsset("broken.bad", nullptr, false);
  std::shared_ptr<TFakeTexture> texture = m_map.GetTexture<TFakeTexture>("broken.bad");
  ASSERT_TRUE(texture);
  texture->EnsureLoaded();
  EXPECT_EQ(texture->GetLoadState(), kAssetFailed);
  EXPECT_EQ(m_map.GetTexture<TFakeTexture>("broken.bad"), texture);
}

}  // namespace
}  // namespace RE50
