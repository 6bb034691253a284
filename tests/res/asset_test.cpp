/*
 * Tests the asset layer: asset class identity, a manager cache that does not keep assets alive,
 * and TAssetMap, which resolves names to files, loads them through loaders registered by extension
 * and shares results through the manager's cache. AssetMapTest registers an image loader and a
 * sound loader with their own cache keys, and counts image loads so that tests can tell a cache
 * hit from a new load. TestImage counts live objects to show when the last holder has let go.
 */
#include <gtest/gtest.h>

#include "res/asset.h"
#include "res/asset_loader.h"
#include "res/asset_manager.h"
#include "res/asset_map.h"
#include "tests/res/res_fixture.h"

namespace {

// Two small asset classes standing in for textures and sounds: each records
// the file it was loaded from and counts live objects.
struct TestImage : TAsset {
  static TAssetClassId ClassId() {
    // Each class's id is the address of its own static, which differs per class.
    static const char id = 0;
    return &id;
  }
  const char* GetClassName() const override { return "TestImage"; }
  // Walking up to TAsset::IsKindOf makes every asset also count as a TAsset.
  bool IsKindOf(TAssetClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }
  explicit TestImage(std::string f) : file(std::move(f)) { ++live; }
  ~TestImage() override { --live; }
  void ReleaseResources() override { released = true; }
  void Restore() override { restored = true; }
  std::string file;
  bool released = false, restored = false;
  static inline int live = 0;
};

struct TestSound : TAsset {
  static TAssetClassId ClassId() {
    static const char id = 0;
    return &id;
  }
  const char* GetClassName() const override { return "TestSound"; }
  bool IsKindOf(TAssetClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }
  explicit TestSound(std::string f) : file(std::move(f)) {}
  std::string file;
};

TEST(AssetClasses, IsKindOfFollowsTheClassChain) {
  auto image = std::make_shared<TestImage>("x");
  std::shared_ptr<TAsset> base = image;
  EXPECT_TRUE(base->IsKindOf(TAsset::ClassId()));
  EXPECT_TRUE(base->IsKindOf(TestImage::ClassId()));
  EXPECT_FALSE(base->IsKindOf(TestSound::ClassId()));
  EXPECT_EQ(AssetCast<TestImage>(base), image);
  EXPECT_EQ(AssetCast<TestSound>(base), nullptr);
  EXPECT_FALSE(std::make_shared<TAsset>()->IsKindOf(TestImage::ClassId()));
  EXPECT_STREQ(TAsset().GetClassName(), "TAsset");
  // An asset hands out a strong reference to itself from a plain pointer.
  TAsset* raw = image.get();
  // TAsset derives from enable_shared_from_this, and the result shares ownership with base.
  EXPECT_EQ(raw->shared_from_this(), base);
}

TEST(AssetManagerCache, HoldsAssetsOnlyWhileSomebodyElseDoes) {
  TAssetManager manager;
  auto image = std::make_shared<TestImage>("a");
  manager.Register("a:tex", image);
  EXPECT_EQ(manager.Find("a:tex"), image);
  EXPECT_EQ(manager.Find("b:tex"), nullptr);
  image.reset();
  // The manager does not keep the image alive, and Find then returns null.
  EXPECT_EQ(TestImage::live, 0);
  EXPECT_EQ(manager.Find("a:tex"), nullptr);

  auto kept = std::make_shared<TestImage>("k");
  manager.Register("k", kept);
  // The only reference is the temporary, so this entry has already expired.
  manager.Register("gone", std::make_shared<TestImage>("g"));
  manager.ReleaseAllResources();
  EXPECT_TRUE(kept->released);
  manager.RestoreAll();
  EXPECT_TRUE(kept->restored);
  // Expired entries are erased on the way.
  EXPECT_EQ(manager.EntryCount(), 1u);
  manager.Remove("k");
  EXPECT_EQ(manager.Find("k"), nullptr);
}

class AssetMapTest : public ResFixture {
 protected:
  void SetUp() override {
    ResFixture::SetUp();
    SetAssetManager(&manager_);
    TAssetLoader images;
    images.classId = TestImage::ClassId();
    // Images are cached under the file plus query with ":tex" appended, e.g.
    // "img/a.png?simple:tex".
    images.cacheKey = [](const std::string& file, const std::string& query) { return file + query + ":tex"; };
    images.load = [this](const std::string& file) -> std::shared_ptr<TAsset> {
      ++loads_;
      // A null result is how the loader reports failure, which AddAsset logs as an error.
      if (file.find("broken") != std::string::npos) return nullptr;
      return std::make_shared<TestImage>(file);
    };
    RegisterAssetLoader("png jpg jp2 xml anm", images);
    TAssetLoader sounds;
    sounds.classId = TestSound::ClassId();
    // Sounds are cached under the file alone plus ";0;0", whatever the query.
    sounds.cacheKey = [](const std::string& file, const std::string& query) { return file + ";0;0"; };
    sounds.load = [](const std::string& file) { return std::make_shared<TestSound>(file); };
    RegisterAssetLoader("ogg spx", sounds);
  }
  void TearDown() override {
    UnregisterAssetLoader("png jpg jp2 xml anm ogg spx");
    SetAssetManager(nullptr);
    ResFixture::TearDown();
  }
  std::string FileOf(const std::shared_ptr<TestImage>& image) { return image ? image->file : "<none>"; }

  TAssetManager manager_;
  int loads_ = 0;
};

TEST_F(AssetMapTest, BareNamesResolveThroughTheStandardExtensionsInOrder) {
  // Several names have more than one matching file, so the expected results show which extension
  // wins.
  for (const char* f : {"assets/hud/icon.png", "assets/hud/icon.xml", "assets/hud/photo.jpg", "assets/hud/photo.png",
                        "assets/hud/exact.png", "assets/sfx/click.ogg", "assets/sfx/click.spx"})
    Write(f, "x");
  BuildFileIndex();
  TAssetMap map;
  const char* const names[] = {"hud/icon", "hud/photo", "hud/exact.png", "sfx/click", nullptr};
  map.AddAssets(names);
  // With both icon.png and icon.xml present, the xml file is chosen.
  EXPECT_EQ(FileOf(map.GetTexture<TestImage>("hud/icon")), "hud/icon.xml");
  // jpg wins over png.
  EXPECT_EQ(FileOf(map.GetTexture<TestImage>("hud/photo")), "hud/photo.jpg");
  // A name that already has an extension is used as it is.
  EXPECT_EQ(FileOf(map.GetTexture<TestImage>("hud/exact.png")), "hud/exact.png");
  auto sound = map.GetSound<TestSound>("sfx/click");
  ASSERT_TRUE(sound);
  // spx wins over ogg.
  EXPECT_EQ(sound->file, "sfx/click.spx");
  EXPECT_TRUE(log_.empty());
}

TEST_F(AssetMapTest, QueriesTravelToTheLoaderAndStayInTheName) {
  Write("assets/audio/sfx/sfx_typing_01.ogg", "x");
  Write("assets/img/a.png", "x");
  BuildFileIndex();
  TAssetMap map;
  map.AddAsset("audio/sfx/sfx_typing_01.ogg?group=1000");
  map.AddAsset("img/a?simple");
  auto sound = map.GetSound<TestSound>("audio/sfx/sfx_typing_01.ogg?group=1000");
  ASSERT_TRUE(sound);
  // The query goes to the loader still attached to the file name.
  EXPECT_EQ(sound->file, "audio/sfx/sfx_typing_01.ogg?group=1000");
  EXPECT_EQ(FileOf(map.GetTexture<TestImage>("img/a?simple")), "img/a.png?simple");
  // The map keeps the name with its query, so the bare name is not found.
  EXPECT_FALSE(map.HasAsset("img/a"));
  EXPECT_EQ(manager_.Find("img/a.png?simple:tex"), map.GetTexture<TestImage>("img/a?simple"));
}

TEST_F(AssetMapTest, BackslashesAndSlashesReachTheSameEntry) {
  Write("assets/ui/button.png", "x");
  BuildFileIndex();
  TAssetMap map;
  map.AddAsset("ui\\button");
  EXPECT_TRUE(map.HasAsset("ui/button"));
  EXPECT_EQ(FileOf(map.GetTexture<TestImage>("ui/button")), "ui/button.png");
  EXPECT_EQ(FileOf(map.GetTexture<TestImage>("ui\\button")), "ui/button.png");
}

TEST_F(AssetMapTest, MapsShareCachedAssetsUntilTheLastHolderGoes) {
  Write("assets/a.png", "x");
  BuildFileIndex();
  {
    auto first = std::make_unique<TAssetMap>();
    auto second = std::make_unique<TAssetMap>();
    first->AddAsset("a");
    second->AddAsset("a");
    // The second map finds the first map's asset in the manager's cache instead of loading it
    // again.
    EXPECT_EQ(loads_, 1);
    EXPECT_EQ(first->GetTexture<TestImage>("a"), second->GetTexture<TestImage>("a"));
    first.reset();
    // The second map still holds the image after the first is gone.
    EXPECT_EQ(TestImage::live, 1);
    second.reset();
    EXPECT_EQ(TestImage::live, 0);
  }
  TAssetMap again;
  again.AddAsset("a");
  // Once nothing held the image, the cache entry has expired and a new load is needed.
  EXPECT_EQ(loads_, 2);
}

TEST_F(AssetMapTest, ACachedAssetOfAnotherClassIsNotReused) {
  Write("assets/a.png", "x");
  BuildFileIndex();
  auto impostor = std::make_shared<TestSound>("a.png");
  manager_.Register("a.png:tex", impostor);
  TAssetMap map;
  map.AddAsset("a");
  // The cached TestSound under the same key is not a TestImage, so the image loader runs anyway.
  EXPECT_EQ(loads_, 1);
  EXPECT_EQ(FileOf(map.GetTexture<TestImage>("a")), "a.png");
}

TEST_F(AssetMapTest, FailuresAreLoggedUnlessQuiet) {
  Write("assets/broken.png", "x");
  Write("assets/notes.txt", "x");
  BuildFileIndex();
  TAssetMap map;
  map.AddAsset("missing");
  map.AddAsset("broken");
  // No loader is registered for txt, so this is an error loading, not a missing file.
  map.AddAsset("notes.txt");
  EXPECT_TRUE(Logged("TAssetMap::AddAsset: Failed to find asset missing with any standard extension "
                     "(jpg/jp2/png/anm/xml/ogg/mesh)"));
  EXPECT_TRUE(Logged("TAssetMap::AddAsset: Error loading broken"));
  EXPECT_TRUE(Logged("TAssetMap::AddAsset: Error loading notes.txt"));
  EXPECT_FALSE(map.HasAsset("broken"));
  log_.clear();
  // The third argument makes AddAsset quiet; a null second argument means the asset is loaded from
  // a file.
  map.AddAsset("missing", nullptr, true);
  map.AddAsset("broken", nullptr, true);
  EXPECT_TRUE(log_.empty());
  // Quiet does not silence lookups.
  EXPECT_EQ(map.GetTexture<TestImage>("missing"), nullptr);
  EXPECT_TRUE(Logged("Texture asset not found: missing (auto load set to false)"));
  EXPECT_EQ(map.GetSound<TestSound>("missing"), nullptr);
  EXPECT_TRUE(Logged("Sound asset not found: missing"));
}

TEST_F(AssetMapTest, WrongClassIsEmptyAndSilentAutoLoadLoadsOnDemand) {
  Write("assets/s.ogg", "x");
  Write("assets/late.png", "x");
  BuildFileIndex();
  TAssetMap map;
  map.AddAsset("s");
  // "s" resolved to a sound, so asking for a texture gives null without logging.
  EXPECT_EQ(map.GetTexture<TestImage>("s"), nullptr);
  EXPECT_TRUE(log_.empty());

  map.SetAutoLoad(true);
  // With auto load on, an unmapped name is loaded on first lookup and added to the map.
  EXPECT_EQ(FileOf(map.GetTexture<TestImage>("late")), "late.png");
  EXPECT_TRUE(map.HasAsset("late"));
  EXPECT_EQ(map.GetTexture<TestImage>("never"), nullptr);
  EXPECT_TRUE(Logged("Failed to find asset never"));
  // A failed auto load logs the loader's lookup failure instead of the "not found" message.
  EXPECT_FALSE(Logged("Texture asset not found"));

  // A given asset is stored as it is, without looking for a file.
  auto own = std::make_shared<TestImage>("own");
  map.AddAsset("mine", own);
  EXPECT_EQ(map.GetTexture<TestImage>("mine"), own);
}

}  // namespace
