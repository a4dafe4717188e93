/*
 * Loads image files (PVR, JPEG, PNG, JPEG 2000) into texture data, creates blank textures, gives
 * locked access to pixels and draws textures as 2D quads. The Create functions find or register a
 * texture with the asset manager. Loading then runs either through the asset machinery or directly
 * in EnsureReady, and both paths reach Load. Load parses the name's options, resolves the file,
 * decodes it, copies a mask's red into alpha, checks the size and uploads. Most queries call
 * EnsureReady first, so they can load on the calling thread. Pixel access holds the renderer's
 * mutex from a successful Lock until Unlock, and heldRendererMutex_ remembers which mutex to
 * release.
 */
#include "core/render/surface_texture.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "core/assets/asset_manager.h"
#include "core/assets/asset_names.h"
#include "core/assets/loader.h"
#include "core/base/thread_index.h"
#include "core/files/name_map.h"
#include "core/image/image_codecs.h"
#include "core/log/log.h"
#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "core/settings/settings.h"
#include "core/threads/mutex.h"

namespace RE50 {

namespace {

// Order matters: ResolveFile tries these suffixes in turn and takes the first file that exists.
constexpr const char* kImageExtensions[] = {".pvr", ".jpg", ".png", ".jp2"};
constexpr int32_t kTriangleFan = 6;

// A plain substring test, so an option word matches anywhere in the option text.
bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Where an extension (lower case) stands in a file name written in any case
// (".PNG", as some exporters write): npos when it does not.
size_t FindExtension(const std::string& name, const char* extension) {
  // Finds the first occurrence anywhere in the name, not only at the end, so "a.png.bak" counts as
  // having ".png".
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(extension);
}

bool HasExtension(const std::string& name, const char* extension) {
  return FindExtension(name, extension) != std::string::npos;
}

// created is true only when setUp ran on a new texture, so the caller must finish its setup. A
// false value with a null texture means the name belongs to an asset of another kind.
struct TFoundTexture {
  std::shared_ptr<TSurfaceTexture> texture;
  bool created = false;
};

// The texture the asset manager holds under the name (null when the name
// holds another kind of asset); otherwise a new one, filled in by setUp and
// then, when enlist is true, registered under the name. Set up first: once
// registered, the loader thread can find it.
template <typename SetUp>
TFoundTexture FindOrRegister(const TString& name, bool enlist, SetUp setUp) {
  TAssetManager* manager = GetAssetManager();
  if (manager != nullptr) {
    if (std::shared_ptr<TAsset> cached = manager->FindAsset(name)) {
      return {cached->IsKindOf(&TSurfaceTexture::ClassId) ? std::static_pointer_cast<TSurfaceTexture>(cached)
                                                          : nullptr,
              false};
    }
  }
  TFoundTexture found{std::make_shared<TSurfaceTexture>(), true};
  setUp(*found.texture);
  if (enlist && manager != nullptr) {
    manager->RegisterAsset(name, found.texture, false);
  }
  return found;
}

// The renderer's mutex, which every pixel access holds; null without a renderer.
TMutex* RendererMutex() {
  return TRenderer::HasInstance() ? &TRenderer::Instance().Data().mutex : nullptr;
}

// Scoped hold on the renderer mutex. It does nothing when there is no renderer.
class TRendererLock {
 public:
  TRendererLock() : mutex_(RendererMutex()) {
    if (mutex_ != nullptr) mutex_->Lock();
  }
  ~TRendererLock() {
    if (mutex_ != nullptr) mutex_->Unlock();
  }
  TRendererLock(const TRendererLock&) = delete;
  TRendererLock& operator=(const TRendererLock&) = delete;

 private:
  TMutex* mutex_;
};

// Thread index 0 is treated as the main thread. Only there do Lock and CopyTo apply their extra
// rules.
bool OnMainThread() { return GetCurrentThreadIndex() == 0; }

// The alpha of every pixel both images have becomes the mask's red.
void MergeMask(TDecodedImage& image, const TDecodedImage& mask) {
  // Only the overlap of the two images is touched. A zero-sized mask changes nothing.
  const uint32_t width = std::min(image.width, mask.width);
  const uint32_t height = std::min(image.height, mask.height);
  for (uint32_t y = 0; y < height; ++y) {
    uint32_t* row = image.pixels.data() + static_cast<size_t>(y) * image.width;
    const uint32_t* maskRow = mask.pixels.data() + static_cast<size_t>(y) * mask.width;
    for (uint32_t x = 0; x < width; ++x) {
      // Pixels are read as 0xAARRGGBB: bits 16–23 hold red and the top byte holds alpha. For
      // example, mask 0x00FF8040 and pixel 0x11223344 give 0xFF223344.
      const uint32_t red = (maskRow[x] >> 16) & 0xFFu;
      row[x] = (row[x] & 0x00FFFFFFu) | (red << 24);
    }
  }
}

}  // namespace

TSurfaceTexture::TSurfaceTexture() : data_(NewDxTextureData()) { data_->owner = this; }

TSurfaceTexture::~TSurfaceTexture() {
  // A lock still held is released here, which also frees the renderer mutex it holds. Removing
  // blankName_ drops the registration made by CreateBlank.
  data_->keptPixels.clear();
  if (IsLocked()) {
    Unlock();
  }
  if (blankName_.NotEmpty()) {
    if (TAssetManager* manager = GetAssetManager()) {
      manager->RemoveAsset(blankName_);
    }
  }
}

// ------------------------------------------------------------ creation

TString TSurfaceTexture::ResolveFile(const TString& name) {
  // options keeps its leading "?", so it can be appended straight back onto a resolved file name.
  const TAssetNameParts parts = SplitAssetName(name);
  const std::string base = parts.WithoutOptions().CStr();
  const std::string options = parts.options.CStr();
  // A file that exists under the bare name is accepted only if its name carries a known image
  // suffix. The name comes back with its options.
  if (FileExists(TString(base.c_str()))) {
    for (const char* extension : kImageExtensions) {
      if (HasExtension(base, extension)) {
        return name;
      }
    }
    return TString();
  }
  // For example, "hero?mipmap" with only hero.png on disk returns "hero.png?mipmap".
  for (const char* extension : kImageExtensions) {
    const std::string candidate = base + extension;
    if (FileExists(TString(candidate.c_str()))) {
      return TString((candidate + options).c_str());
    }
  }
  return TString();
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::Create(const TString& name, bool urgent) {
  if (ResolveFile(name).IsEmpty()) {
    return nullptr;
  }
  // A "noqueue" texture is neither registered nor queued. It loads later, when a query calls
  // EnsureReady.
  const bool noQueue = Contains(SplitAssetName(name).options.CStr(), "noqueue");
  const TFoundTexture found = FindOrRegister(name, !noQueue, [&](TSurfaceTexture& texture) {
    texture.data_->name = name;
    texture.data_->SetFlag(TTextureData::kAlphaFromImage, true);
  });
  if (!found.created) {
    return found.texture;
  }
  const std::shared_ptr<TSurfaceTexture>& texture = found.texture;
  if (!noQueue) {
    texture->RequestLoad(urgent);
  }
  // An urgent request is expected to finish inside RequestLoad, so a failure can be reported at
  // once as null.
  if (urgent && texture->GetLoadState() == kAssetFailed) {
    return nullptr;
  }
  return texture;
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::CreateMasked(const TString& image,
                                                               const TString& mask, bool loadNow) {
  if (ResolveFile(image).IsEmpty() || ResolveFile(mask).IsEmpty()) {
    return nullptr;
  }
  // The manager key joins both names, so the same image with different masks gives separate
  // textures. data_->name stays the bare image name.
  const TFoundTexture found = FindOrRegister(image + "?mask=" + mask, true, [&](TSurfaceTexture& texture) {
    texture.data_->SetFlag(TTextureData::kAlpha, true);
    texture.data_->name = image;
    texture.data_->maskName = mask;
  });
  if (!found.created) {
    return found.texture;
  }
  const std::shared_ptr<TSurfaceTexture>& texture = found.texture;
  if (loadNow) {
    texture->EnsureReady();
    if (texture->GetLoadState() != kAssetLoaded) {
      return nullptr;
    }
  }
  return texture;
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::CreateBlank(uint32_t width, uint32_t height,
                                                              bool alpha, int32_t kind,
                                                              bool doNotRegister) {
  // Sizes come from callers and data files: bounded like decoded images.
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) {
    LogWrite(TString::Format("ERROR: cannot make a blank texture of %ux%u", width, height));
    return nullptr;
  }
  auto texture = std::make_shared<TSurfaceTexture>();
  TTextureData& data = *texture->data_;
  data.SetFlag(TTextureData::kAlpha, alpha);
  // The data flags of each kind (TTextureKind order).
  static constexpr uint8_t kKindFlags[] = {
      0,
      TTextureData::kRenderTarget,
      TTextureData::kDynamic,
      TTextureData::kSlow,
      TTextureData::kKeepPixels,
      TTextureData::kKeepPixels | TTextureData::kDynamic,
  };
  // A kind outside the table adds no flags, which gives a plain texture.
  if (kind >= 0 && kind < static_cast<int32_t>(sizeof kKindFlags)) {
    data.SetFlag(kKindFlags[kind], true);
  }
  TAssetManager* manager = GetAssetManager();
  if (!doNotRegister && manager != nullptr) {
    // The object's address in hex makes the name unique among live textures. The destructor
    // unregisters it.
    texture->blankName_ = TString::Format(
        "%llx:tex:r", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(texture.get())));
    manager->RegisterAsset(texture->blankName_, texture, false);
  }
  if (!data.Create(width, height, true)) {
    return nullptr;
  }
  // A blank texture has no file to load, so it is marked loaded as soon as its surface exists.
  texture->ComputePadding();
  texture->OnPixelsReady();
  texture->SetLoadState(kAssetLoaded);
  return texture;
}

// --------------------------------------------------------------- loading

void TSurfaceTexture::EnsureReady() {
  if (GetLoadState() != kAssetNotLoaded) {
    return;
  }
  TAssetManager* manager = GetAssetManager();
  // The loader thread itself, and code running without an asset manager
  // (tools), load here and now.
  const bool here = manager == nullptr || manager->GetLoader().IsLoaderThread() || !SharedFromThis();
  // With a manager, off its loader thread, and owned by a shared_ptr, the load goes through the
  // asset machinery. Otherwise Load runs on this thread.
  if (!here) {
    EnsureLoaded();
    return;
  }
  SetLoadState(Load() ? kAssetLoaded : kAssetFailed);
}

uint32_t TSurfaceTexture::DecodeLimit() const {
  // Slow textures, and every texture when "autoslow" is enabled, may decode up to the absolute
  // bound instead of the device limit. Step 5 of Load then decides their fate.
  return data_->Has(TTextureData::kSlow) || IsEnabled("autoslow") ? kMaxImageSide
                                                                   : GetMaxTextureSize();
}

bool TSurfaceTexture::DecodeImage(const TString& file, TDecodedImage& image, bool& keepPixels) {
  const std::string name = file.CStr();
  TTextureData& data = *data_;
  const uint32_t limit = DecodeLimit();
  if (HasExtension(name, ".png")) {
    if (!LoadPng(file, image, limit)) {
      return false;
    }
    // Only PNG and JPEG 2000 report alpha from the image itself. JPEG leaves the alpha flag as the
    // options set it.
    if (data.Has(TTextureData::kAlphaFromImage)) {
      data.SetFlag(TTextureData::kAlpha, image.hasAlpha);
    }
    return true;
  }
  if (HasExtension(name, ".jpg")) {
    return LoadJpeg(file, image, limit);
  }
  if (HasExtension(name, ".jp2")) {
    if (!LoadJpeg2000(file, image, limit)) {
      return false;
    }
    if (data.Has(TTextureData::kAlphaFromImage)) {
      data.SetFlag(TTextureData::kAlpha, image.hasAlpha);
    }
    // JPEG 2000 pixels are always kept in memory after upload.
    keepPixels = true;
    return true;
  }
  return false;
}

bool TSurfaceTexture::Load() {
  TTextureData& data = *data_;
  const TString fullName = data.name;
  const TAssetNameParts parts = SplitAssetName(fullName);
  const std::string fileName = parts.WithoutOptions().CStr();
  std::string maskName = data.maskName.CStr();
  bool noAlpha = false;

  // 1. Options, each a substring test over the whole option text.
  if (parts.options.NotEmpty()) {
    const std::string options = parts.options.CStr() + 1;  // after the "?"
    // "noalpha" is tested before "alpha" because it contains "alpha" and must win.
    if (Contains(options, "slow") || Contains(options, "simple")) {
      data.SetFlag(TTextureData::kSlow, true);
    }
    if (Contains(options, "noalpha")) {
      noAlpha = true;
      data.SetFlag(TTextureData::kAlpha, false);
      data.SetFlag(TTextureData::kAlphaFromImage, false);
    } else if (Contains(options, "alpha")) {
      data.SetFlag(TTextureData::kAlpha, true);
      data.SetFlag(TTextureData::kAlphaFromImage, false);
    }
    if (Contains(options, "mipmap")) {
      data.SetFlag(TTextureData::kMipmap, true);
    }
    // For example, the options "slow,mask=a.png" give start 10 and no later ',' or '?', so the
    // mask name is "a.png". A "mask=" option sets alpha and replaces any mask given by
    // CreateMasked.
    const size_t mask = options.find("mask=");
    if (mask != std::string::npos) {
      data.SetFlag(TTextureData::kAlpha, true);
      data.SetFlag(TTextureData::kAlphaFromImage, false);
      const size_t start = mask + 5;
      const size_t end = options.find_first_of(",?", start);
      maskName = options.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
  }

  // 2. The files.
  const TString file = ResolveFile(TString(fileName.c_str()));
  if (file.IsEmpty()) {
    return false;
  }
  TString maskFile;
  if (!maskName.empty()) {
    maskFile = ResolveFile(TString(maskName.c_str()));
    if (maskFile.IsEmpty()) {
      return false;
    }
  }

  // 3. Decoding, by the resolved file name.
  const std::string resolved = file.CStr();
  // PVR files go straight to the texture data with the mask. The size and padding steps below do
  // not run for them.
  if (HasExtension(resolved, ".pvr")) {
    data.maskName = maskFile;
    return data.LoadPvr(file, maskFile);
  }
  // PNG needs nothing extra here and goes on to decoding.
  if (HasExtension(resolved, ".png")) {
  } else if (HasExtension(resolved, ".jpg")) {
    if (maskFile.IsEmpty()) {
      // An unmasked JPEG picks up a neighbouring mask by name: "tree.jpg" looks for
      // "tree.mask.png". "noalpha" still keeps alpha off.
      const std::string base = resolved.substr(0, FindExtension(resolved, ".jpg"));
      const TString besideMask((base + ".mask.png").c_str());
      if (FileExists(besideMask)) {
        maskFile = besideMask;
        data.SetFlag(TTextureData::kAlpha, !noAlpha);
      }
    }
  } else if (!HasExtension(resolved, ".jp2")) {
    return false;
  }
  TDecodedImage image;
  bool keepPixels = false;
  if (!DecodeImage(file, image, keepPixels)) {
    return false;
  }
  if (keepPixels) {
    data.SetFlag(TTextureData::kKeepPixels, true);
  }

  // 4. The mask's red becomes the alpha.
  if (maskFile.NotEmpty()) {
    const std::string maskText = maskFile.CStr();
    TDecodedImage mask;
    bool decoded = false;
    if (HasExtension(maskText, ".png")) {
      decoded = LoadPng(maskFile, mask, DecodeLimit());
    } else if (HasExtension(maskText, ".jpg")) {
      decoded = LoadJpeg(maskFile, mask, DecodeLimit());
    } else {
      // A mask of another kind leaves the mask empty (0×0), so MergeMask changes nothing and the
      // size check below logs a mismatch.
      decoded = true;  // a mask of another kind contributes nothing
    }
    if (!decoded) {
      return false;
    }
    MergeMask(image, mask);
    if (mask.width != image.width || mask.height != image.height) {
      LogFormat("ERROR: Attempting to merge two textures that don't have identical dimensions! "
                "[%s][%s]",
                fullName, maskFile);
    }
  }

  // 5. Size.
  const uint32_t limit = GetMaxTextureSize();
  // With "autoslow" enabled an oversized image does not fail. It becomes slow, and Draw then skips
  // it.
  if ((image.width > limit || image.height > limit) && !data.Has(TTextureData::kSlow)) {
    if (!IsEnabled("autoslow")) {
      LogFormat("ERROR: texture %s is %dx%d, larger than %d; it loads only with the option "
                "\"slow\"",
                fullName, static_cast<int32_t>(image.width), static_cast<int32_t>(image.height),
                static_cast<int32_t>(limit));
      return false;
    }
    data.SetFlag(TTextureData::kSlow, true);
  }

  // 6. Into the texture data (its name already is the name with options).
  data.maskName = maskFile;
  // Pixels are uploaded only when the surface was created. Load still reports success otherwise.
  if (data.Create(image.width, image.height, false)) {
    data.Upload(image.width, image.height, image.pixels.data());
  }
  // Kept pixels are moved, so image.pixels is empty after this.
  if (data.Has(TTextureData::kKeepPixels)) {
    data.keptPixels = std::move(image.pixels);
  }
  ComputePadding();
  OnPixelsReady();
  return true;
}

void TSurfaceTexture::ComputePadding() {
  TTextureData& data = *data_;
  // The surface can be larger than the image. The scales map texture coordinates onto the image
  // part: width 100 on a 128-wide surface gives uScale 0.78125.
  if (data.surfaceWidth == data.width && data.surfaceHeight == data.height) {
    data.SetFlag(TTextureData::kPadded, false);
    return;
  }
  data.SetFlag(TTextureData::kPadded, true);
  data.texCoordRect.uScale = static_cast<float>(data.width) / static_cast<float>(data.surfaceWidth);
  data.texCoordRect.vScale =
      static_cast<float>(data.height) / static_cast<float>(data.surfaceHeight);
}

void TSurfaceTexture::OnDeviceLost() { data_->ReleaseDevice(); }

// Textures that do not keep their pixels, and that have a file name, are queued for reloading.
// Blank textures have no name and are not.
void TSurfaceTexture::OnDeviceReset() {
  data_->Restore();
  if (!data_->Has(TTextureData::kKeepPixels) && data_->name.NotEmpty()) {
    RequestLoad(false);
  }
}

// ------------------------------------------------------------- queries

uint32_t TSurfaceTexture::GetWidth() {
  if (GetLoadState() == kAssetNotLoaded) {
    EnsureReady();
  }
  return data_->width;
}

uint32_t TSurfaceTexture::GetHeight() {
  if (GetLoadState() == kAssetNotLoaded) {
    EnsureReady();
  }
  return data_->height;
}

bool TSurfaceTexture::IsSlow() {
  EnsureReady();
  return data_->Has(TTextureData::kSlow);
}

bool TSurfaceTexture::HasAlpha() {
  EnsureReady();
  return data_->Has(TTextureData::kAlpha);
}

TPoint TSurfaceTexture::GetSurfaceSize() {
  EnsureReady();
  return TPoint(static_cast<int32_t>(data_->surfaceWidth), static_cast<int32_t>(data_->surfaceHeight));
}

bool TSurfaceTexture::GetTexCoordRect(TTexCoordRect& rect, bool& rotated) {
  // False means the surface is not padded, so the whole 0..1 range applies. rotated is always
  // false here.
  if (!data_->Has(TTextureData::kPadded)) {
    return false;
  }
  rect = data_->texCoordRect;
  rotated = false;
  return true;
}

// -------------------------------------------------------------- pixels

bool TSurfaceTexture::Lock(uint32_t*& pixels, int32_t& pitch, int32_t mode) {
  // Only the main thread triggers a load here. Other threads lock whatever state the texture is
  // in.
  if (OnMainThread() && GetLoadState() == kAssetNotLoaded) {
    EnsureReady();
  }
  // A render target can be locked only in mode 1, the mode Save uses.
  if (IsRenderTarget() && mode != 1) {
    return false;
  }
  TMutex* mutex = RendererMutex();
  if (mutex != nullptr) {
    mutex->Lock();
  }
  // Tested only now: another thread's lock is released with the mutex.
  if (data_->IsLocked() || !data_->Lock(pixels, pitch, mode)) {
    if (mutex != nullptr) {
      mutex->Unlock();
    }
    return false;
  }
  // The mutex stays held after return and is released by Unlock. Every Lock that returns true
  // therefore needs a matching Unlock.
  data_->SetLocked(true);
  heldRendererMutex_ = mutex;
  return true;
}

void TSurfaceTexture::Unlock() {
  if (!data_->IsLocked()) {
    return;
  }
  // Nothing happens when the texture is not locked, so calling this twice, or from the destructor,
  // is harmless.
  data_->SetLocked(false);
  data_->Unlock();
  TMutex* mutex = heldRendererMutex_;
  heldRendererMutex_ = nullptr;
  if (mutex != nullptr) {
    mutex->Unlock();
  }
}

bool TSurfaceTexture::CopyTo(int32_t x, int32_t y, const TRect* source,
                             const std::shared_ptr<TTexture>& destination) {
  EnsureReady();
  if (!destination || !destination->IsKindOf(&TSurfaceTexture::ClassId)) {
    return false;
  }
  // Copying is refused on the main thread while the renderer is drawing.
  if (OnMainThread() && TRenderer::HasInstance() && TRenderer::Instance().IsDrawing()) {
    return false;
  }
  TRendererLock lock;
  const int32_t width = static_cast<int32_t>(GetWidth());
  const int32_t height = static_cast<int32_t>(GetHeight());
  TRect region = source != nullptr ? *source : TRect(0, 0, width, height);
  region.left = std::max(region.left, 0);
  region.top = std::max(region.top, 0);
  region.right = std::min(region.right, width);
  region.bottom = std::min(region.bottom, height);
  // A negative destination position skips source pixels instead. For example, x = -10 with source
  // 0..100 becomes source 10..100 at x = 0.
  if (x < 0) {
    region.left -= x;
    x = 0;
  }
  if (y < 0) {
    region.top -= y;
    y = 0;
  }
  const int32_t destinationWidth = static_cast<int32_t>(destination->GetWidth());
  const int32_t destinationHeight = static_cast<int32_t>(destination->GetHeight());
  // Clips to the destination's size: with destination width 50, the source above ends at min(100,
  // 10 + 50 - 0) = 60.
  region.right = std::min(region.right, region.left + destinationWidth - x);
  region.bottom = std::min(region.bottom, region.top + destinationHeight - y);
  // Nothing left to copy counts as success.
  if (region.left >= region.right || region.top >= region.bottom) {
    return true;
  }
  return data_->CopyRegionTo(x, y, &region, destination);
}

void TSurfaceTexture::Clear() {
  EnsureReady();
  // A render target is cleared by drawing transparent black over its whole surface, not by writing
  // its pixels.
  if (IsRenderTarget()) {
    if (TRenderer::HasInstance()) {
      TRenderer::Instance().FillRect(TRect(0, 0, static_cast<int32_t>(data_->surfaceWidth),
                                           static_cast<int32_t>(data_->surfaceHeight)),
                                     TColor(0.0f, 0.0f, 0.0f, 0.0f), shared_from_this());
    }
    return;
  }
  data_->Clear();
}

bool TSurfaceTexture::Save(const TString& fileName, float quality) {
  EnsureReady();
  TRendererLock lock;
  const std::string name = fileName.CStr();
  const bool jpeg = HasExtension(name, ".jpg");
  if (!jpeg && !HasExtension(name, ".png")) {
    LogWrite("TSurfaceTexture::Save only supports .jpg and .png files");
    return false;
  }
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  if (!Lock(pixels, pitch, 1)) {
    return false;
  }
  // pitch counts 4-byte pixels, so the byte stride is four times it: a pitch of 128 gives 512.
  const size_t stride = static_cast<size_t>(pitch) * 4;
  const bool saved = jpeg ? SaveJpeg(fileName, quality, GetWidth(), GetHeight(), stride, pixels)
                          : SavePng(fileName, pixels, GetWidth(), GetHeight(), stride);
  Unlock();
  return saved;
}

// ---------------------------------------------------------------- draw

void TSurfaceTexture::Draw(const TDrawSpec& spec) {
  EnsureReady();
  if (!TRenderer::HasInstance()) {
    return;
  }
  TRenderer& renderer = TRenderer::Instance();
  // Slow textures and textures that are not loaded are never drawn, and nothing is drawn outside
  // 2D mode.
  if (GetLoadState() != kAssetLoaded || !renderer.In2d() || data_->Has(TTextureData::kSlow)) {
    return;
  }
  TVec2 corners[4];
  TVec2 texCoords[2];
  GetQuad(spec, corners, texCoords);
  TColorVertex quad[4];
  MakeQuad(quad, corners, texCoords, spec.alpha, spec.colour);

  if (renderer.SoftwareCulling()) {
    TRect clip = renderer.GetClipRect();
    // An empty clip rectangle means no clipping. Otherwise the clip is moved into viewport
    // coordinates, like the quad, and the quad's bounding box is tested against it.
    if (clip.left < clip.right) {
      const TRect viewport = renderer.GetViewport();
      clip = TRect(clip.left - viewport.left, clip.top - viewport.top, clip.right - viewport.left,
                   clip.bottom - viewport.top);
      float minX = quad[0].x, maxX = quad[0].x, minY = quad[0].y, maxY = quad[0].y;
      for (const TColorVertex& vertex : quad) {
        minX = std::min(minX, vertex.x);
        maxX = std::max(maxX, vertex.x);
        minY = std::min(minY, vertex.y);
        maxY = std::max(maxY, vertex.y);
      }
      if (static_cast<float>(clip.right) < minX || maxX < static_cast<float>(clip.left) ||
          static_cast<float>(clip.bottom) < minY || maxY < static_cast<float>(clip.top)) {
        return;
      }
    }
  }

  std::shared_ptr<T2dEffect> effect = renderer.GetDefaultEffect();
  if (!effect) {
    return;
  }
  // Sprites of one picture follow each other: the effect keeps it then.
  if (effect->texture.get() != this) {
    effect->SetTexture(shared_from_this());
  }
  const int32_t savedBlend = effect->blendMode;
  // -1 means the effect's current blend mode is used. Any other mode is restored after the draw so
  // later draws are unaffected.
  if (spec.blendMode != -1) {
    effect->SetBlendMode(spec.blendMode);
  }
  // The four corners are drawn as one triangle fan of kind-2 vertices.
  renderer.DrawVertices(kTriangleFan, TVertexSet::MakeKind2(quad, 4));
  if (spec.blendMode != -1) {
    effect->SetBlendMode(savedBlend);
  }
}

void RegisterTextureAssetKinds(TAssetManager& manager) {
  TAssetKind kind;
  // Files met by the asset manager under these suffixes are created without urgency, options
  // included.
  kind.make = [](const TString& fileWithOptions) -> std::shared_ptr<TAsset> {
    return TSurfaceTexture::Create(fileWithOptions, false);
  };
  for (const char* extension : {"png", "jpg", "jp2", "pvr"}) {
    manager.RegisterAssetKind(extension, kind);
  }
}

}  // namespace RE50
