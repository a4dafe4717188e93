/*
 * Tests the asset manager over the fixture's file index and fake kinds. The cases cover resolving
 * names without extension, alias registration, kinds registered late, the cache's dependence on
 * live owners, device hooks, sub-assets inside a container, waiting loads and which manager is the
 * engine's. m_made lists each name the fixture made an asset for, so its size tells real loads
 * from cache hits.
 */
#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "tests/assets/assets_fixture.h"

namespace RE50 {
namespace {

using AssetManagerTest = AssetsTest;

TEST_F(AssetManagerTest, ResolvesNamesWithoutExtensionToTheFilePresent) {
  AddAssetFile("tex/a.png");
  AddAssetFile("both.png");
  AddAssetFile("both.xml");
  AddAssetFile("music/theme.ogg");
  AddAssetFile("plain");
  struct Case {
    const char* name;
    const char* file;
  };
  // A missing file and an empty name both resolve to an empty string. For "TEX/A", the found
  // extension is appended to the name as it was asked.
  const Case cases[] = {
      {"tex/a", "tex/a.png"},
      {"tex/a.png", "tex/a.png"},
      // Letter case follows the request; the index ignores it.
      {"TEX/A", "TEX/A.png"},
      // ".xml" comes before ".png" in the list.
      {"both", "both.xml"},
      {"music/theme", "music/theme.ogg"},
      {"plain", "plain"},
      {"tex/b", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(ResolveAssetFile(c.name).CStr(), c.file) << c.name;
  }
}

TEST_F(AssetManagerTest, RegistersAnExtensionlessRequestUnderItsAliases) {
  AddAssetFile("tex/a.png");
  // The request is made as "tex/a.png?alpha" and cached under the exact request and under its
  // option-less form. It is not cached under the resolved file name or another letter case.
  std::shared_ptr<TAsset> asset = m_manager->LoadAsset("tex/a?alpha", false, false);
  ASSERT_TRUE(asset);
  EXPECT_TRUE(asset->IsKindOf(&TFakeTexture::ClassId));
  EXPECT_EQ(m_made, (std::vector<std::string>{"tex/a.png?alpha"}));
  EXPECT_EQ(m_manager->FindAsset("tex/a?alpha"), asset);
  EXPECT_EQ(m_manager->FindAsset("tex/a"), asset);
  // The cache is exact: the resolved name was not asked for.
  EXPECT_FALSE(m_manager->FindAsset("tex/a.png"));
  EXPECT_FALSE(m_manager->FindAsset("TEX/A"));

  // Different options make a second asset, and its aliases take over "tex/a" from the first.
  std::shared_ptr<TAsset> full = m_manager->LoadAsset("tex/a.png?mipmap", false, false);
  EXPECT_NE(full, asset);
  EXPECT_EQ(m_manager->FindAsset("tex/a.png"), full);
  // Aliases replace what was there.
  EXPECT_EQ(m_manager->FindAsset("tex/a"), full);
  // A second request is answered from the cache.
  EXPECT_EQ(m_manager->LoadAsset("tex/a?alpha", false, false), asset);
  // Two assets were made: the repeated "tex/a?alpha" came from the cache.
  EXPECT_EQ(m_made.size(), 2u);
}

TEST_F(AssetManagerTest, AliasesLeaveFrameNamesWhole) {
  auto frame = Make("walk.xml[3]");
  // With the third argument true, the name without options is registered too, but a frame name
  // like "walk.xml[3]" keeps its extension and index.
  m_manager->RegisterAsset("walk.xml[3]?alpha", frame, true);
  EXPECT_EQ(m_manager->FindAsset("walk.xml[3]?alpha"), frame);
  EXPECT_EQ(m_manager->FindAsset("walk.xml[3]"), frame);
  EXPECT_FALSE(m_manager->FindAsset("walk"));

  auto plain = Make("x");
  // With false, only the exact name is registered. Removing that name later leaves an alias made
  // by an earlier true registration.
  m_manager->RegisterAsset("dir/x.png", plain, false);
  EXPECT_FALSE(m_manager->FindAsset("dir/x"));
  m_manager->RegisterAsset("dir/x.png", plain, true);
  EXPECT_EQ(m_manager->FindAsset("dir/x"), plain);
  m_manager->RemoveAsset("dir/x.png");
  EXPECT_FALSE(m_manager->FindAsset("dir/x.png"));
  EXPECT_EQ(m_manager->FindAsset("dir/x"), plain);
}

TEST_F(AssetManagerTest, NamesThatLoadNothing) {
  AddAssetFile("model.mesh");
  AddAssetFile("shout.WAV");
  AddAssetFile("tex/up.PNG");
  // Known files of no known kind; an extension of a known kind in upper
  // case (as exporters write ".PNG") is its kind, below.
  const char* const silent[] = {"model", "model.mesh", "shout.WAV"};
  for (const char* name : silent) {
    EXPECT_FALSE(m_manager->LoadAsset(name, false, false)) << name;
  }
  EXPECT_EQ(LogText(), "");

  // With the third argument true, a name with no file is not logged; with false, one line names
  // the extensions tried.
  EXPECT_FALSE(m_manager->LoadAsset("nothing?alpha", false, true));
  EXPECT_EQ(LogText(), "");
  EXPECT_FALSE(m_manager->LoadAsset("nothing?alpha", false, false));
  EXPECT_EQ(CountInLog("TAssetManager::LoadAsset: Failed to find assetName nothing?alpha with any standard "
                       "extension (jpg/jp2/png/anm/xml/ogg/mod/l3d/dae)\n"),
            1);
  EXPECT_TRUE(m_made.empty());
  EXPECT_TRUE(m_manager->LoadAsset("tex/up.PNG", false, false));
  EXPECT_FALSE(m_made.empty());
}

TEST_F(AssetManagerTest, KindsRegisteredLaterAnswerFromThenOn) {
  AddAssetFile("fx/spark.lua");
  // The ".lua" file exists but loads nothing until its kind is registered. After that, the same
  // name resolves to it.
  EXPECT_FALSE(m_manager->LoadAsset("fx/spark", false, false));
  TAssetKind code;
  code.make = [](const TString& file) -> std::shared_ptr<TAsset> { return std::make_shared<TFakeAsset>(file.CStr()); };
  m_manager->RegisterAssetKind("lua", code);
  std::shared_ptr<TAsset> asset = m_manager->LoadAsset("fx/spark", false, false);
  ASSERT_TRUE(asset);
  EXPECT_EQ(static_cast<TFakeAsset*>(asset.get())->name, "fx/spark.lua");
}

TEST_F(AssetManagerTest, TheCacheDropsAnAssetWithItsLastOwner) {
  AddAssetFile("a.png");
  // The cache holds no owning reference. Once the last outside owner lets go, the asset dies,
  // FindAsset answers null and the next load makes a second one.
  std::shared_ptr<TAsset> asset = m_manager->LoadAsset("a", false, false);
  std::weak_ptr<TAsset> watch = asset;
  EXPECT_EQ(m_manager->LoadAsset("a", false, false), asset);
  asset.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(m_manager->FindAsset("a"));
  // The next request makes it again.
  std::shared_ptr<TAsset> again = m_manager->LoadAsset("a", false, false);
  ASSERT_TRUE(again);
  EXPECT_EQ(m_made.size(), 2u);
}

TEST_F(AssetManagerTest, DeviceHooksReachLiveAssetsOnly) {
  auto kept = Make("kept");
  auto dropped = Make("dropped");
  m_manager->RegisterAsset("kept", kept, false);
  m_manager->RegisterAsset("dropped", dropped, false);
  // Only "kept" is still alive, and it sees exactly one lost and one reset call.
  dropped.reset();
  m_manager->OnDeviceLost();
  m_manager->OnDeviceReset();
  EXPECT_EQ(kept->deviceLost.load(), 1);
  EXPECT_EQ(kept->deviceReset.load(), 1);
}

TEST_F(AssetManagerTest, ASubAssetRequestAnswersThePartAndNeverTheContainer) {
  AddAssetFile("scene.l3d");
  std::shared_ptr<TAsset> container = m_manager->LoadAsset("scene", false, false);
  ASSERT_TRUE(container);
  EXPECT_TRUE(container->IsKindOf(&TFakeContainer::ClassId));

  // "scene<lid>" loads the container and answers its part "lid". Later requests, even through
  // "scene.l3d<lid>?alpha", reuse the cached part, and m_made shows the container was made just
  // once.
  std::shared_ptr<TAsset> lid = m_manager->LoadAsset("scene<lid>", false, false);
  ASSERT_TRUE(lid);
  EXPECT_EQ(static_cast<TFakeAsset*>(lid.get())->name, "lid");
  // Asked again while the container lives: the part again, from the cache.
  EXPECT_EQ(m_manager->LoadAsset("scene<lid>", false, false), lid);
  EXPECT_EQ(m_manager->LoadAsset("scene.l3d<lid>?alpha", false, false), lid);
  // The container still answers under its own names, and was made once.
  EXPECT_EQ(m_manager->LoadAsset("scene", false, false), container);
  EXPECT_EQ(m_manager->FindAsset("scene.l3d"), container);
  EXPECT_EQ(m_made, (std::vector<std::string>{"scene.l3d"}));

  // An unknown part, or a part asked of a kind without parts, answers null without a log line.
  EXPECT_FALSE(m_manager->LoadAsset("scene<nothing>", false, false));
  // Kinds without parts answer nothing for a sub-asset part.
  AddAssetFile("a.png");
  EXPECT_FALSE(m_manager->LoadAsset("a<x>", false, false));
  EXPECT_EQ(LogText(), "");
}

TEST_F(AssetManagerTest, WaitLoadsBeforeAnswering) {
  AddAssetFile("a.png");
  AddAssetFile("broken.bad");
  // A true second argument returns only after loading has ended: loaded, or failed for
  // "broken.bad".
  std::shared_ptr<TAsset> asset = m_manager->LoadAsset("a", true, false);
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->GetLoadState(), kAssetLoaded);
  // A load that fails ends failed, not still pending.
  std::shared_ptr<TAsset> broken = m_manager->LoadAsset("broken.bad", true, false);
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->GetLoadState(), kAssetFailed);

  // Found in the cache still unloaded: loaded on the way out as well.
  auto pending = Make<TFakeTexture>("pending");
  m_manager->RegisterAsset("pending", pending, false);
  // An unloaded asset found in the cache is also loaded before the answer, exactly once.
  EXPECT_EQ(m_manager->LoadAsset("pending", true, false), pending);
  EXPECT_EQ(pending->GetLoadState(), kAssetLoaded);
  EXPECT_EQ(pending->loads.load(), 1);
}

TEST_F(AssetManagerTest, OnlyTheFirstManagerIsTheEngines) {
  {
    // A second manager neither replaces the engine's manager while it lives nor clears it when it
    // is destroyed.
    TAssetManager second;
    EXPECT_EQ(GetAssetManager(), m_manager.get());
  }
  EXPECT_EQ(GetAssetManager(), m_manager.get());
}

}  // namespace
}  // namespace RE50
