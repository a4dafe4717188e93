#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/render/texture.h"
#include "core/sprite/key_frame_animation.h"

class TiXmlElement;

namespace RE50 {

class TAssetManager;
class TTextureAtlas;

// A named point of a frame.
struct TAnimAnchor {
  TString name;
  int32_t x = 0;
  int32_t y = 0;
};

// One frame: a rectangle of the image with its registration point, anchors,
// an optional 2D transform and an alpha.
struct TAnimFrame {
  // A transform whose a is this means the frame has none.
  static constexpr float kNoTransform = -10000000.0f;

  bool HasTransform() const { return transform[0] != kNoTransform; }
  // The transform as a matrix with rows (a, b, 0), (c, d, 0), (tx, ty, 1).
  TMat3 TransformMatrix() const;

  TString name;
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  int32_t regX = 0;
  int32_t regY = 0;
  std::vector<TAnimAnchor> anchors;
  float transform[6] = {kNoTransform, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  float alpha = 1.0f;
};

// Timeline names compare without regard to ASCII case, as file names do.
struct TAnimationNameLess {
  bool operator()(const TString& a, const TString& b) const {
    return a.Compare(b, kCaseInsensitive) < 0;
  }
};

// Everything an animated texture read from its definition and made since.
struct TAnimatedTextureData {
  TString sequenceName;
  TString source;
  TString assetName;
  TString imageName;
  TString maskName;
  TString directory;
  TString script;
  int32_t maxFrameWidth = 0;
  int32_t maxFrameHeight = 0;
  int32_t currentFrame = 0;
  int32_t imageRegX = 0;
  int32_t imageRegY = 0;
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  std::vector<TAnimFrame> frames;
  std::vector<std::shared_ptr<TTexture>> frameTextures;
  bool hasAlpha = false;
  bool keepSurface = false;
  std::shared_ptr<TTextureAtlas> atlas;
  std::shared_ptr<TTexture> image;
  std::map<TString, std::shared_ptr<TKeyFramedAnimation>, TAnimationNameLess> animations;
};

// A texture made of frames cut from one image, described by a definition
// file (".xml", or the older binary ".anm" when "animreadoldscript" is on),
// with the named timelines that play its frames. Drawing draws the current
// frame, normally a region of an atlas page; the current frame belongs to the
// shared texture, so each user selects its frame right before drawing.
class TAnimatedTexture : public TTexture {
 public:
  RE50_CLASS_IDENTITY(TAnimatedTexture, TTexture)

  explicit TAnimatedTexture(const TString& assetName);
  ~TAnimatedTexture() override;

  // The animated texture of a name: found, else made (and with loadNow loaded
  // with its atlas); empty when no definition file exists or a "mask=" option
  // names a missing image.
  static std::shared_ptr<TAnimatedTexture> Get(const TString& name, bool loadNow);
  static std::shared_ptr<TAnimatedTexture> Find(const TString& name);
  static std::shared_ptr<TAnimatedTexture> Create(const TString& name, bool loadNow);

  bool Load() override;

  // TTexture.
  uint32_t GetWidth() override;
  uint32_t GetHeight() override;
  TString GetName() const override { return m_data->assetName; }
  bool IsSlow() override;
  bool IsRenderTarget() const override;
  bool HasAlpha() override;
  bool GetTexCoordRect(TTexCoordRect&, bool&) override { return false; }
  TGfxTexture* GetDeviceTexture() override;
  std::shared_ptr<TTexture> GetBindingTexture() override;
  std::shared_ptr<TTexture> GetPixelOwner() override;
  bool Lock(uint32_t*& pixels, int32_t& pitch, int32_t mode) override;
  void Unlock() override;
  void Draw(const TDrawSpec& spec) override;
  bool CopyTo(int32_t x, int32_t y, const TRect* source,
              const std::shared_ptr<TTexture>& destination) override;
  void Clear() override;
  bool Save(const TString& fileName, float quality) override;
  // Unlike TTexture::DrawAt, draws outside a 2D block too (the draw then
  // reaches the renderer's own checks).
  void DrawAt(float x, float y, float alpha, float scale, float angle, int32_t flags);

  // Frames (each of these loads the definition first when needed).
  int32_t FrameCount();
  // Ignored below -1 and at or past the frame count; -1 draws nothing.
  void SetCurrentFrame(int32_t index);
  int32_t GetCurrentFrame() const { return m_data->currentFrame; }
  // (0, 0) for an index outside the frames.
  TPoint GetRegPoint(int32_t index);
  // (-regX, -regY, w - regX, h - regY); empty outside the frames.
  TRect GetFrameBounds(int32_t index);
  // (x, y, x + w, y + h); empty outside the frames.
  TRect GetFrameSourceRect(int32_t index);
  TRect GetTotalBounds();
  // The frame record, or null outside the frames.
  const TAnimFrame* GetFrame(int32_t index);
  std::shared_ptr<TTexture> GetCurrentFrameTexture();
  // The timeline of that name (any letter case); empty when unknown.
  std::shared_ptr<TAnimation> GetAnimation(const TString& name);

  void EnsureLoadedWithAtlas();
  // Collects the region textures the atlas registered as "name[index]".
  void FillFrameTextures();

  TAnimatedTextureData& Data() { return *m_data; }

  // Readers of the definition files; public for the atlas and the tests.
  bool LoadDefinition(const TString& imageOverride, const TString& maskOverride);
  bool LoadImage();
  bool ReadDefinition(const TString& path);
  bool ReadAnm(const TString& path);
  void CreateDefaultAnimation();

 private:
  std::shared_ptr<TKeyFramedAnimation> ReadKeyFramedAnimation(const TiXmlElement& timeline,
                                                              const TString& documentName,
                                                              bool trusted);
  bool ValidFrame(int32_t index);
  // Cuts every frame to the loaded image; a frame with nothing inside it
  // becomes empty.
  void ClipFramesToImage();

  std::unique_ptr<TAnimatedTextureData> m_data;
};

// The asset as an animated texture; empty when it is none.
std::shared_ptr<TAnimatedTexture> AsAnimatedTexture(const std::shared_ptr<TAsset>& asset);

// The definition file for a name, with its options; empty when none exists.
TString ResolveAnimationFile(const TString& name);

// The part of a name up to and including its last "/" or "\"; empty without.
TString DirectoryOf(const TString& name);

// Makes the asset manager load ".xml" and ".anm" names as animated textures.
void RegisterAnimationAssetKinds(TAssetManager& manager);

}  // namespace RE50
