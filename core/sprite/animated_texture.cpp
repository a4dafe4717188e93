/*
 * Turns an animation name (a definition file, with options after "?") into a registered animated
 * texture asset and serves texture calls through its frames. Get checks that the file resolves,
 * reuses a registered asset, and otherwise has Create register a new one, read its options and
 * usually add it to its own atlas. Load reads the definition, loads the source image and clips
 * frames to it. Frame queries load on demand. Drawing, sizes and pixel access follow the current
 * frame index, going to the loaded source image when there is one and otherwise to that frame's
 * texture.
 */
#include "core/sprite/animated_texture.h"

#include <algorithm>

#include "core/assets/asset_manager.h"
#include "core/assets/asset_names.h"
#include "core/files/name_map.h"
#include "core/log/log.h"
#include "core/render/surface_texture.h"
#include "core/settings/settings.h"
#include "core/sprite/proxy_texture.h"
#include "core/sprite/texture_atlas.h"

namespace RE50 {

namespace {

// The text after "key" in the option part, up to the next "," or "?".
TString OptionValue(const TString& options, const char* key) {
  // The key carries its own "=". For options "?mask=m.png,keepsurface" and key "mask=", the rest
  // is "m.png,keepsurface", which is cut at the ",".
  const int32_t at = options.FindString(key, kAfterMatch);
  if (at < 0) {
    return TString();
  }
  TString rest = options.Substring(at);
  // With no "," or "?" after it, the value runs to the end of the options.
  const int32_t end = rest.FindFirstOf(",?");
  return end < 0 ? rest : rest.Substring(0, end);
}

TString OptionPart(const TString& name) { return SplitAssetName(name).options; }

}  // namespace

// The six stored values fill the first two columns, and the last column is fixed at 0, 0, 1, so
// the result is always affine; transform[4] and transform[5] form the bottom row.
TMat3 TAnimFrame::TransformMatrix() const {
  return TMat3(transform[0], transform[1], 0.0f, transform[2], transform[3], 0.0f, transform[4],
               transform[5], 1.0f);
}

// A missing asset and an asset of another kind both give null, so callers cannot tell the two
// apart.
std::shared_ptr<TAnimatedTexture> AsAnimatedTexture(const std::shared_ptr<TAsset>& asset) {
  if (!asset || !asset->IsKindOf(&TAnimatedTexture::ClassId)) {
    return nullptr;
  }
  return std::static_pointer_cast<TAnimatedTexture>(asset);
}

TString DirectoryOf(const TString& name) {
  // Find gives -1 when a separator is absent, so max keeps whichever kind occurs last. For
  // "anims\hero/run.xml" this is the "/" at 10, giving "anims\hero/". The trailing separator is
  // kept so a file name can be appended directly.
  const int32_t slash = std::max(name.Find('/', kBackward), name.Find('\\', kBackward));
  return slash < 0 ? TString() : name.Substring(0, slash + 1);
}

// The name is lowercased and gets ".xml" unless it already ends so; the original options go back
// on the end. "Hero?mask=m.png" gives "hero.xml?mask=m.png" when that file exists. An empty result
// means no file, which Get tests for.
TString ResolveAnimationFile(const TString& name) {
  TString base = StripAssetOptions(name);
  base.ToLower();
  const TString options = OptionPart(name);
  TString xml = base;
  // The length test keeps Substring from starting before the string.
  if (base.Length() < 4 || base.Substring(base.Length() - 4) != ".xml") {
    xml += ".xml";
  }
  if (FileExists(xml)) {
    return xml + options;
  }
  // The binary form is found the same way when it may be read at all;
  // without this no ".anm" name would ever reach its reader.
  if (IsEnabled("animreadoldscript")) {
    const bool hasAnm = base.Length() >= 4 && base.Substring(base.Length() - 4) == ".anm";
    const TString anm = hasAnm ? base : base + ".anm";
    if (FileExists(anm)) {
      return anm + options;
    }
  }
  return TString();
}

// ------------------------------------------------------------- lookups

TAnimatedTexture::TAnimatedTexture(const TString& assetName)
    : m_data(std::make_unique<TAnimatedTextureData>()) {
  m_data->assetName = assetName;
}

TAnimatedTexture::~TAnimatedTexture() = default;

// Without an asset manager nothing can be found, and the result is null.
std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Find(const TString& name) {
  TAssetManager* manager = GetAssetManager();
  return manager != nullptr ? AsAnimatedTexture(manager->FindAsset(name)) : nullptr;
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Get(const TString& name, bool loadNow) {
  // The file must resolve before the registry is asked, so a registered asset whose file is gone
  // is not returned.
  if (ResolveAnimationFile(name).IsEmpty()) {
    return nullptr;
  }
  if (std::shared_ptr<TAnimatedTexture> found = Find(name)) {
    return found;
  }
  // The mask is checked only for a new asset: its image must resolve, or nothing is created.
  const TString mask = OptionValue(OptionPart(name), "mask=");
  if (mask.NotEmpty() && TSurfaceTexture::ResolveFile(mask).IsEmpty()) {
    return nullptr;
  }
  std::shared_ptr<TAnimatedTexture> texture = Create(name, loadNow);
  if (texture && loadNow) {
    texture->EnsureLoadedWithAtlas();
  }
  return texture;
}

// The asset is registered under its full name, options included, so the same file with other
// options becomes a separate asset.
std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Create(const TString& name, bool loadNow) {
  auto texture = std::make_shared<TAnimatedTexture>(name);
  if (TAssetManager* manager = GetAssetManager()) {
    manager->RegisterAsset(name, texture, true);
  }
  const TString options = OptionPart(name);
  if (options.NotEmpty()) {
    texture->m_data->keepSurface = options.FindString("keepsurface") >= 0;
    const TString image = OptionValue(options, "image=");
    if (image.NotEmpty()) {
      texture->m_data->imageName = image;
    }
    // A "proxyload" asset returns before any atlas is made, so m_data->atlas stays null and
    // EnsureLoadedWithAtlas loads only the texture itself.
    if (options.FindString("proxyload") >= 0) {
      return texture;
    }
  }
  // Each created asset gets an unnamed atlas of its own, which holds it and is completed at once,
  // loading now when asked.
  std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create(TString());
  texture->m_data->atlas = atlas;
  atlas->Data().AddAsset(texture);
  atlas->Complete(loadNow);
  return texture;
}

void TAnimatedTexture::EnsureLoadedWithAtlas() {
  // Loading happens only from the not-loaded state, so repeated calls do nothing once loading has
  // begun or ended.
  if (GetLoadState() == kAssetNotLoaded) {
    EnsureLoaded();
  }
  if (m_data->atlas && m_data->atlas->GetLoadState() == kAssetNotLoaded) {
    m_data->atlas->EnsureLoaded();
  }
}

void TAnimatedTexture::FillFrameTextures() {
  const TString plain = StripAssetOptions(m_data->assetName);
  // Frame textures are looked up by the name without options plus an index, e.g. "hero.xml[0]". A
  // lookup that finds nothing leaves a null entry, and readers check both the bounds and the
  // entry.
  m_data->frameTextures.clear();
  for (size_t i = 0; i < m_data->frames.size(); ++i) {
    m_data->frameTextures.push_back(
        TTexture::Find(TString::Format("%s[%d]", plain.CStr(), static_cast<int>(i))));
  }
}

// --------------------------------------------------------------- loading

bool TAnimatedTexture::Load() {
  // Values set before loading, such as an "image=" option taken by Create, are passed as overrides
  // and applied again after the definition is read.
  const TString image = m_data->imageName;
  const TString mask = m_data->maskName;
  if (!LoadDefinition(image, mask) || !LoadImage()) {
    return false;
  }
  ClipFramesToImage();
  return true;
}

void TAnimatedTexture::ClipFramesToImage() {
  // With no source image there is nothing to clip against, and the stored frames stay as read.
  if (!m_data->image) {
    return;
  }
  const TRect image(0, 0, static_cast<int32_t>(m_data->image->GetWidth()),
                    static_cast<int32_t>(m_data->image->GetHeight()));
  const char* name = m_data->assetName.CStr();
  for (size_t i = 0; i < m_data->frames.size(); ++i) {
    TAnimFrame& frame = m_data->frames[i];
    const TRect rect(frame.x, frame.y, frame.x + frame.w, frame.y + frame.h);
    TRect inside = TRect::Intersect(rect, image);
    // An intersection equal to the frame means it lies wholly inside the image and needs no
    // change.
    if (inside == rect) {
      continue;
    }
    const int32_t number = static_cast<int32_t>(i + 1);
    // No overlap: the frame becomes a zero rectangle at the origin.
    if (inside.right <= inside.left || inside.bottom <= inside.top) {
      // Kept empty rather than removed, so the timelines' frame numbers hold;
      // the atlas leaves it out.
      LogFormat("Animation %s: frame %d lies outside its image and is left out", name, number);
      inside = TRect(0, 0, 0, 0);
    } else {
      LogFormat("Animation %s: frame %d reaches outside its image and is cut to it", name, number);
      // The registration point stays on the same image pixel.
      frame.regX -= inside.left - rect.left;
      frame.regY -= inside.top - rect.top;
    }
    frame.x = inside.left;
    frame.y = inside.top;
    frame.w = inside.right - inside.left;
    frame.h = inside.bottom - inside.top;
  }
  // The largest sizes are recomputed after clipping. Emptied frames count as 0 wide and high.
  m_data->maxFrameWidth = 0;
  m_data->maxFrameHeight = 0;
  for (const TAnimFrame& frame : m_data->frames) {
    m_data->maxFrameWidth = std::max(m_data->maxFrameWidth, frame.w);
    m_data->maxFrameHeight = std::max(m_data->maxFrameHeight, frame.h);
  }
}

bool TAnimatedTexture::LoadDefinition(const TString& imageOverride, const TString& maskOverride) {
  const TAssetNameParts parts = SplitAssetName(m_data->assetName);
  const TString& options = parts.options;
  const TString plain = parts.WithoutOptions();
  // The name is tried as given, then with ".xml", then with ".anm" when the binary form is
  // enabled.
  TString path = plain;
  if (!FileExists(path)) {
    path = plain + ".xml";
    if (!FileExists(path) && IsEnabled("animreadoldscript")) {
      path = plain + ".anm";
    }
    if (!FileExists(path)) {
      return false;
    }
  }
  bool read = false;
  // The reader is picked by whether the path contains the extension, in any case. ".xml" is tested
  // first.
  if (path.FindString(".xml", kCaseInsensitive) >= 0) {
    read = ReadDefinition(path);
  } else if (IsEnabled("animreadoldscript") && path.FindString(".anm", kCaseInsensitive) >= 0) {
    read = ReadAnm(path);
  }
  if (!read) {
    return false;
  }
  m_data->directory = DirectoryOf(m_data->assetName);
  if (imageOverride.NotEmpty()) {
    m_data->imageName = imageOverride;
  }
  if (maskOverride.NotEmpty()) {
    m_data->maskName = maskOverride;
  }
  // The asset's options travel on the image name, and LoadImage splits them off again to pass to
  // the image.
  m_data->imageName += options;
  return true;
}

bool TAnimatedTexture::LoadImage() {
  TAssetManager* manager = GetAssetManager();
  // If frame 0's texture is already registered, no source image is loaded and m_data->image stays
  // null. Texture calls then go to the frame textures.
  if (manager != nullptr &&
      manager->FindAsset(StripAssetOptions(m_data->assetName) + "[0]") != nullptr) {
    return true;
  }
  TString extra;
  const TString imageOptions = SplitAssetName(m_data->imageName).options;
  // Substring(1) drops the leading "?" so the options can follow "?noqueue" after a ",".
  if (imageOptions.NotEmpty()) {
    extra = "," + imageOptions.Substring(1);
  }
  const TString& dir = m_data->directory;
  std::shared_ptr<TSurfaceTexture> image;
  // The path under the animation's directory is tried first, then the names as given.
  if (m_data->maskName.NotEmpty()) {
    image = TSurfaceTexture::CreateMasked(dir + m_data->imageName + "?alpha,noqueue" + extra,
                                          dir + m_data->maskName, false);
    if (!image) {
      image = TSurfaceTexture::CreateMasked(m_data->imageName + "?alpha,noqueue" + extra,
                                            m_data->maskName, false);
    }
  } else {
    image = TSurfaceTexture::Create(dir + m_data->imageName + "?noqueue" + extra, false);
    if (!image) {
      image = TSurfaceTexture::Create(m_data->imageName + "?noqueue" + extra, false);
    }
  }
  if (!image || !image->Load()) {
    return false;
  }
  // The image is marked loaded so that nothing loads it again.
  image->SetLoadState(kAssetLoaded);
  m_data->hasAlpha = image->HasAlpha();
  m_data->image = image;
  return true;
}

// ---------------------------------------------------------------- frames

bool TAnimatedTexture::ValidFrame(int32_t index) {
  // A frame query on an unloaded texture triggers the full load first.
  if (GetLoadState() == kAssetNotLoaded) {
    EnsureLoaded();
  }
  return index >= 0 && index < static_cast<int32_t>(m_data->frames.size());
}

int32_t TAnimatedTexture::FrameCount() {
  if (GetLoadState() == kAssetNotLoaded) {
    EnsureLoaded();
  }
  return static_cast<int32_t>(m_data->frames.size());
}

void TAnimatedTexture::SetCurrentFrame(int32_t index) {
  // -1 is accepted and means no frame: Draw then draws nothing, and the width and height are 0.
  if (index < -1 || index >= FrameCount()) {
    return;
  }
  m_data->currentFrame = index;
}

const TAnimFrame* TAnimatedTexture::GetFrame(int32_t index) {
  return ValidFrame(index) ? &m_data->frames[static_cast<size_t>(index)] : nullptr;
}

TPoint TAnimatedTexture::GetRegPoint(int32_t index) {
  const TAnimFrame* frame = GetFrame(index);
  return frame != nullptr ? TPoint(frame->regX, frame->regY) : TPoint();
}

TRect TAnimatedTexture::GetFrameBounds(int32_t index) {
  const TAnimFrame* frame = GetFrame(index);
  if (frame == nullptr) {
    return TRect();
  }
  // Bounds are relative to the registration point. With w = 20, h = 10, regX = 5 and regY = 10,
  // the result is (-5, -10, 15, 0).
  return TRect(-frame->regX, -frame->regY, frame->w - frame->regX, frame->h - frame->regY);
}

TRect TAnimatedTexture::GetFrameSourceRect(int32_t index) {
  const TAnimFrame* frame = GetFrame(index);
  if (frame == nullptr) {
    return TRect();
  }
  return TRect(frame->x, frame->y, frame->x + frame->w, frame->y + frame->h);
}

TRect TAnimatedTexture::GetTotalBounds() {
  const int32_t count = FrameCount();
  if (count == 0) {
    return TRect();
  }
  // The union starts from frame 0, so no empty rectangle at the origin is added in.
  TRect total = GetFrameBounds(0);
  for (int32_t i = 1; i < count; ++i) {
    total = TRect::Union(total, GetFrameBounds(i));
  }
  return total;
}

std::shared_ptr<TTexture> TAnimatedTexture::GetCurrentFrameTexture() {
  EnsureLoadedWithAtlas();
  const int32_t current = m_data->currentFrame;
  // The frame textures may be fewer than the frames, so the index is checked against both.
  if (current < 0 || current >= static_cast<int32_t>(m_data->frames.size()) ||
      current >= static_cast<int32_t>(m_data->frameTextures.size())) {
    return nullptr;
  }
  return m_data->frameTextures[static_cast<size_t>(current)];
}

std::shared_ptr<TAnimation> TAnimatedTexture::GetAnimation(const TString& name) {
  EnsureLoadedWithAtlas();
  auto found = m_data->animations.find(name);
  return found != m_data->animations.end() ? found->second : nullptr;
}

// ------------------------------------------------------------- texture

uint32_t TAnimatedTexture::GetWidth() {
  const TAnimFrame* frame = GetFrame(m_data->currentFrame);
  return frame != nullptr ? static_cast<uint32_t>(frame->w) : 0;
}

uint32_t TAnimatedTexture::GetHeight() {
  const TAnimFrame* frame = GetFrame(m_data->currentFrame);
  return frame != nullptr ? static_cast<uint32_t>(frame->h) : 0;
}

bool TAnimatedTexture::IsSlow() { return m_data->image ? m_data->image->IsSlow() : false; }

bool TAnimatedTexture::IsRenderTarget() const {
  return m_data->image ? m_data->image->IsRenderTarget() : false;
}

// Without an image, the alpha flag recorded when the image was loaded is used.
bool TAnimatedTexture::HasAlpha() {
  return m_data->image ? m_data->image->HasAlpha() : m_data->hasAlpha;
}

TGfxTexture* TAnimatedTexture::GetDeviceTexture() {
  std::shared_ptr<TTexture> frame = GetCurrentFrameTexture();
  return frame ? frame->GetDeviceTexture() : nullptr;
}

std::shared_ptr<TTexture> TAnimatedTexture::GetBindingTexture() {
  std::shared_ptr<TTexture> frame = GetCurrentFrameTexture();
  return frame && frame->IsKindOf(&TProxyTexture::ClassId) ? frame : nullptr;
}

std::shared_ptr<TTexture> TAnimatedTexture::GetPixelOwner() {
  if (m_data->image) {
    return m_data->image;
  }
  std::shared_ptr<TTexture> frame = GetCurrentFrameTexture();
  // With neither an image nor a frame texture, the animation owns its own pixels.
  return frame ? frame->GetPixelOwner() : shared_from_this();
}

bool TAnimatedTexture::Lock(uint32_t*& pixels, int32_t& pitch, int32_t mode) {
  if (m_data->image) {
    return m_data->image->Lock(pixels, pitch, mode);
  }
  std::shared_ptr<TTexture> frame = GetCurrentFrameTexture();
  return frame ? frame->Lock(pixels, pitch, mode) : false;
}

void TAnimatedTexture::Unlock() {
  if (m_data->image) {
    m_data->image->Unlock();
  }
}

bool TAnimatedTexture::CopyTo(int32_t x, int32_t y, const TRect* source,
                              const std::shared_ptr<TTexture>& destination) {
  std::shared_ptr<TTexture> frame = GetCurrentFrameTexture();
  return frame ? frame->CopyTo(x, y, source, destination) : false;
}

void TAnimatedTexture::Clear() {
  if (m_data->image) {
    m_data->image->Clear();
  } else if (std::shared_ptr<TTexture> frame = GetCurrentFrameTexture()) {
    frame->Clear();
  }
}

bool TAnimatedTexture::Save(const TString& fileName, float quality) {
  if (m_data->image) {
    return m_data->image->Save(fileName, quality);
  }
  std::shared_ptr<TTexture> frame = GetCurrentFrameTexture();
  return frame ? frame->Save(fileName, quality) : false;
}

void TAnimatedTexture::Draw(const TDrawSpec& spec) {
  if (m_data->currentFrame == -1) {
    return;
  }
  EnsureLoadedWithAtlas();
  const TAnimFrame* frame = GetFrame(m_data->currentFrame);
  if (frame == nullptr) {
    return;
  }
  TDrawSpec local = spec;
  // The registration point becomes the draw offset only when the caller gave none.
  if ((spec.flags & kDrawOffset) == 0) {
    local.flags |= kDrawOffset;
    local.offset = TVec2(static_cast<float>(frame->regX), static_cast<float>(frame->regY));
  }
  if (frame->HasTransform()) {
    // The frame's own matrix is multiplied in ahead of the caller's transform.
    local.transform = TMat3::Multiply(frame->TransformMatrix(), local.transform);
  }
  // Frame alpha scales the caller's alpha, so 0.5 times 0.5 draws at 0.25.
  local.alpha *= frame->alpha;
  const size_t index = static_cast<size_t>(m_data->currentFrame);
  if (index < m_data->frameTextures.size() && m_data->frameTextures[index]) {
    m_data->frameTextures[index]->Draw(local);
  }
}

void TAnimatedTexture::DrawAt(float x, float y, float alpha, float scale, float angle,
                              int32_t flags) {
  // The angle is applied to the spec's transform before the spec goes to Draw.
  TDrawSpec spec(TVec2(x, y), alpha, scale, flags);
  spec.transform.Rotate(angle);
  Draw(spec);
}

// -------------------------------------------------------------- kinds

void RegisterAnimationAssetKinds(TAssetManager& manager) {
  TAssetKind kind;
  // Both extensions share one factory that never loads now, so an asset made by kind loads only
  // when first used.
  kind.make = [](const TString& fileWithOptions) -> std::shared_ptr<TAsset> {
    return TAnimatedTexture::Get(fileWithOptions, false);
  };
  manager.RegisterAssetKind("xml", kind);
  manager.RegisterAssetKind("anm", kind);
}

}  // namespace RE50
