/*
 * Builds an atlas on the loader thread. Queued images become placement records, BuildPage packs as
 * many as fit into a page texture that grows as needed and copies their pixels in, and each placed
 * image gets a proxy texture pointing into its page. Process holds the build mutex for the whole
 * build; Complete and DropWaitingWork take the same mutex to read or clear the queues. Progress is
 * kept in total and done, and done stays capped below total until the build ends. Page pixels are
 * copied out when the device is lost and written back after the reset.
 */
#include "core/sprite/texture_atlas.h"

#include <algorithm>
#include <cstring>

#include "core/assets/asset_manager.h"
#include "core/assets/asset_names.h"
#include "core/assets/loader.h"
#include "core/log/log.h"
#include "core/render/surface_texture.h"
#include "core/services/engine_services.h"
#include "core/sprite/animated_texture.h"
#include "core/sprite/proxy_texture.h"

namespace RE50 {

namespace {

// True only when a loader exists and has been asked to stop; every build step polls this so a
// shutdown need not wait for a whole atlas.
bool StopRequested() {
  TLoader* loader = TLoader::Get();
  return loader != nullptr && loader->IsStopRequested();
}

// Passes the asset to the asset manager's finished queue; with no manager the asset is not passed
// anywhere.
void HandToMainThread(const std::shared_ptr<TAsset>& asset) {
  if (TAssetManager* manager = GetAssetManager()) {
    manager->QueueFinished(asset);
  }
}

// Sets the load state a Load on this thread earned.
bool LoadHere(TAsset& asset) {
  const bool loaded = asset.Load();
  asset.SetLoadState(loaded ? kAssetLoaded : kAssetFailed);
  return loaded;
}

}  // namespace

// ------------------------------------------------------------------ data

TTextureAtlasData::~TTextureAtlasData() {
  // Takes the build mutex so the records and page copies are not cleared while another thread
  // holds it.
  TScopedLock lock(m_buildMutex);
  m_records.clear();
  m_pageCopies.clear();
}

void TTextureAtlasData::Count(const std::shared_ptr<TAsset>& asset) {
  // Progress units: one per asset, plus one more when the asset is not loaded yet, because
  // BuildTextures will then load it; for example, an unloaded texture adds 2 to total.
  total += 1;
  if (asset->GetLoadState() != kAssetLoaded) {
    total += 1;
  }
}

void TTextureAtlasData::AddTexture(const TString& name) {
  // A name is tried as an animated texture first and loaded as a plain texture only when that
  // yields nothing, so a name is never queued twice.
  std::shared_ptr<TAnimatedTexture> animated =
      TAnimatedTexture::Get(AddAssetOptions(name, "slow,alpha,proxyload,keepsurface"), false);
  if (animated) {
    AddAsset(animated);
    return;
  }
  if (std::shared_ptr<TTexture> texture = TTexture::Get(AddAssetOptions(name, "slow,proxyload"))) {
    AddAsset(texture);
  }
}

void TTextureAtlasData::AddAsset(const std::shared_ptr<TAsset>& asset) {
  if (!asset) {
    return;
  }
  TScopedLock lock(m_buildMutex);
  // The animated cast is tried before the plain one, so an animated texture lands only in
  // m_animated; an asset that is neither is neither queued nor counted.
  if (std::shared_ptr<TAnimatedTexture> animated = AsAnimatedTexture(asset)) {
    m_animated.push_back(animated);
  } else if (std::shared_ptr<TTexture> texture = TextureCast(asset)) {
    m_textures.push_back(texture);
  } else {
    return;
  }
  Count(asset);
}

bool TTextureAtlasData::Process() {
  // The lock is held for the whole build, so Complete and DropWaitingWork block until the build
  // finishes or gives up.
  TScopedLock lock(m_buildMutex);
  // An animated texture with an atlas of its own and that atlas hold each
  // other until the build ends; a build given up lets go of its queues.
  auto giveUp = [this] {
    m_textures.clear();
    m_animated.clear();
    return false;
  };
  if (!BuildTextures()) {
    return giveUp();
  }
  // Each BuildPage erases the records it placed, or all of them when none fit, so this loop ends.
  while (!m_records.empty()) {
    if (!BuildPage()) {
      return giveUp();
    }
    // Two units per page, capped at total - 3 so the progress never reaches its end before the
    // build does.
    if (done < total - 3) {
      done += 2;
    }
  }
  while (!m_animated.empty()) {
    std::shared_ptr<TAnimatedTexture> animated = m_animated.front();
    m_animated.pop_front();
    // Runs only after every page is built, so all the frame proxies this atlas makes already
    // exist.
    animated->FillFrameTextures();
    if (animated->Data().atlas) {
      HandToMainThread(animated);
    } else {
      m_finished.push_back(animated);
    }
  }
  // Setting done to total marks the end: GetProgress then reads 1.
  done = total;
  return true;
}

bool TTextureAtlasData::BuildTextures() {
  if (StopRequested()) {
    LogWrite("TTextureAtlasData::Process: Error! Aborting the build!");
    return false;
  }
  std::vector<std::shared_ptr<TAnimatedTexture>> keepAnimated;
  auto addRecord = [this](std::unique_ptr<TTextureImageInfo> record) {
    const int32_t w = record->placement.right - record->placement.left;
    const int32_t h = record->placement.bottom - record->placement.top;
    // Such an image fits no page: every page made for it would stay empty.
    if (w > kMaxPageSide || h > kMaxPageSide) {
      LogFormat("TTextureAtlasData: %s is %dx%d, larger than the largest atlas page (%d); it is "
                "left out",
                record->name, w, h, kMaxPageSide);
      return;
    }
    m_records.push_back(std::move(record));
  };
  while (!m_textures.empty()) {
    std::shared_ptr<TTexture> texture = m_textures.front();
    m_textures.pop_front();
    // Records need real sizes and pixels, so an unloaded texture is loaded on this thread; a
    // failed load is still recorded with the size the texture reports.
    if (texture->GetLoadState() != kAssetLoaded) {
      LoadHere(*texture);
    }
    // An empty source rectangle stands for the whole texture.
    addRecord(std::make_unique<TTextureImageInfo>(static_cast<int32_t>(texture->GetWidth()),
                                                  static_cast<int32_t>(texture->GetHeight()),
                                                  texture, TRect(), texture->GetName()));
    if (StopRequested()) {
      LogWrite("TTextureAtlasData::BuildTextures: Aborting the build!");
      return false;
    }
  }
  // Unlike the plain queue, m_animated is walked without popping, because Process needs the
  // textures afterwards to fill their frames.
  for (const std::shared_ptr<TAnimatedTexture>& animated : m_animated) {
    if (animated->GetLoadState() != kAssetLoaded) {
      LoadHere(*animated);
    }
    TAnimatedTextureData& data = animated->Data();
    // A texture that failed to load or has no image adds no records but still advances the
    // progress.
    if (animated->GetLoadState() == kAssetLoaded && data.image) {
      const int32_t frames = static_cast<int32_t>(data.frames.size());
      // The asset was already counted once, so each further frame adds one unit; for example, 5
      // frames add 4.
      total += frames - 1;
      const TString plainName = StripAssetOptions(data.assetName);
      for (int32_t i = 0; i < frames; ++i) {
        const TAnimFrame& frame = data.frames[static_cast<size_t>(i)];
        if (frame.w <= 0 || frame.h <= 0) {
          continue;  // nothing of the image to show; named when it was cut
        }
        // Each frame becomes a record over the shared image with its own source rectangle, named
        // "<plain name>[<index>]"; for example, index 2 of "hero" becomes "hero[2]".
        addRecord(std::make_unique<TTextureImageInfo>(
            frame.w, frame.h, data.image,
            TRect(frame.x, frame.y, frame.x + frame.w, frame.y + frame.h),
            TString::Format("%s[%d]", plainName.CStr(), i)));
      }
      if (!data.keepSurface) {
        // The records keep the image alive until the pages are built.
        HandToMainThread(data.image);
        data.image.reset();
      }
    }
    if (done < total - 2) {
      done += 1;
    }
    if (StopRequested()) {
      LogWrite("TTextureAtlasData::BuildTextures: Aborting the build (second loop)!");
      return false;
    }
  }
  return true;
}

bool TTextureAtlasData::BuildPage() {
  // Pages start at 128x64 and grow by alternately making the height equal the width and doubling
  // the width: 128x64, 128x128, 256x128, 256x256 and so on, until every record fits or the height
  // reaches kMaxPageSide.
  int32_t width = 128;
  int32_t height = 64;
  // PackImages returns how many records it placed; the code below treats the first `placed`
  // entries of m_records as those, and copies and erases exactly them.
  int32_t placed = PackImages(TRect(0, 0, width, height), m_records);
  while (placed < static_cast<int32_t>(m_records.size()) && height < kMaxPageSide) {
    if (width == height) {
      width *= 2;
    } else {
      height = width;
    }
    // TurnBack is called on every record before each larger retry, so PackImages starts again from
    // the whole list.
    for (std::unique_ptr<TImageInfo>& record : m_records) {
      record->TurnBack();
    }
    if (StopRequested()) {
      LogWrite("TTextureAtlasData::Process: Error! Aborting the build!");
      return false;
    }
    placed = PackImages(TRect(0, 0, width, height), m_records);
  }
  if (placed == 0) {
    // Cannot happen for images no larger than a page; never loop on it.
    LogFormat("TTextureAtlasData: %d images fit no atlas page and are left out",
              static_cast<int32_t>(m_records.size()));
    m_records.clear();
    return true;
  }
  if (done < total - 2) {
    done += 1;
  }
  std::shared_ptr<TSurfaceTexture> page;
  // Creation is retried every millisecond until a page is made, and gives up only when the loader
  // is asked to stop.
  while (!(page = TSurfaceTexture::CreateBlank(static_cast<uint32_t>(width),
                                               static_cast<uint32_t>(height), true,
                                               kTexturePlain, true))) {
    PlatformSleep(1);
    if (StopRequested()) {
      LogWrite("TTextureAtlasData::Process: Error! Aborting the build!");
      return false;
    }
  }
  // The atlas saves its pages when the device is lost: the device's copy
  // of their pixels is the only one kept.
  page->Data().SetDeviceCopyOnly();
  m_pages.push_back(page);
  page->Clear();

  for (int32_t i = 0; i < placed; ++i) {
    auto& record = static_cast<TTextureImageInfo&>(*m_records[static_cast<size_t>(i)]);
    // A rotated placement has its pixels turned by CopyRotated; an upright one is copied with
    // CopyTo, which gets no source rectangle when the whole texture is used.
    if (record.rotated) {
      CopyRotated(record, page);
    } else {
      const bool whole = record.sourceRect == TRect();
      record.texture->CopyTo(record.placement.left, record.placement.top,
                             whole ? nullptr : &record.sourceRect, page);
    }
    // The proxy's name has the loading options removed, so it carries the image's plain name; a
    // frame's name keeps its index suffix.
    const TString name = RemoveAssetOptions(record.name, "slow,proxyload");
    if (std::shared_ptr<TProxyTexture> proxy =
            TProxyTexture::Create(name, record.placement, record.rotated, page)) {
      m_proxies.push_back(proxy);
    }
    // Resetting the record releases its hold on the source texture as soon as the image is on the
    // page.
    m_records[static_cast<size_t>(i)].reset();
    if (done < total - 1) {
      done += 1;
    }
    if (StopRequested()) {
      LogWrite("TTextureAtlasData::Process: Error! Aborting the build!");
      // On a stop, records 0 through i are erased, so the ones not yet handled stay at the front.
      m_records.erase(m_records.begin(), m_records.begin() + i + 1);
      return false;
    }
  }

  // Only the placed records are erased; the ones that did not fit stay for the next page.
  m_records.erase(m_records.begin(), m_records.begin() + placed);
  return true;
}

bool TTextureAtlasData::CopyRotated(TTextureImageInfo& record,
                                    const std::shared_ptr<TSurfaceTexture>& page) {
  TTexture& source = *record.texture;
  TRect rect = record.sourceRect;
  // An all-zero source rectangle stands for the whole texture, as it does in BuildPage.
  if (rect == TRect()) {
    rect = TRect(0, 0, static_cast<int32_t>(source.GetWidth()),
                 static_cast<int32_t>(source.GetHeight()));
  }
  // The frame's full size fixes where its pixels turn to; only the part
  // inside both the image and the page is copied, as the upright copy does.
  const int32_t w = rect.right - rect.left;
  const TRect inside = TRect::Intersect(
      rect, TRect(0, 0, static_cast<int32_t>(source.GetWidth()),
                  static_cast<int32_t>(source.GetHeight())));
  const int32_t pageWidth = static_cast<int32_t>(page->GetWidth());
  const int32_t pageHeight = static_cast<int32_t>(page->GetHeight());
  if (inside.right <= inside.left || inside.bottom <= inside.top) {
    return true;
  }
  uint32_t* from = nullptr;
  int32_t fromPitch = 0;
  if (!source.Lock(from, fromPitch, 1)) {
    LogFormat("TTextureAtlasData: %s could not be read for its place on the page", record.name);
    return false;
  }
  uint32_t* to = nullptr;
  int32_t toPitch = 0;
  if (!page->Lock(to, toPitch, 0)) {
    source.Unlock();
    LogFormat("TTextureAtlasData: the page could not take %s", record.name);
    return false;
  }
  const int32_t x = record.placement.left;
  const int32_t y = record.placement.top;
  // Source row sy becomes page column x + (sy - rect.top), and source column sx becomes page row y
  // + w - 1 - (sx - rect.left). For example, a 4x2 frame placed at (10, 20) sends pixel (0,0) to
  // (10, 23), (3,0) to (10, 20) and (0,1) to (11, 23), so on the page the frame is 2 columns wide
  // and 4 rows tall.
  for (int32_t sy = inside.top; sy < inside.bottom; ++sy) {
    const int32_t i = sy - rect.top;
    const int32_t px = x + i;
    if (px < 0 || px >= pageWidth) {
      continue;
    }
    // The pitch counts pixels, because it is added to a uint32_t pointer.
    const uint32_t* row = from + static_cast<size_t>(sy) * static_cast<size_t>(fromPitch);
    for (int32_t sx = inside.left; sx < inside.right; ++sx) {
      const int32_t py = y + w - 1 - (sx - rect.left);
      if (py < 0 || py >= pageHeight) {
        continue;
      }
      to[static_cast<size_t>(py) * static_cast<size_t>(toPitch) + static_cast<size_t>(px)] =
          row[sx];
    }
  }
  page->Unlock();
  source.Unlock();
  return true;
}

void TTextureAtlasData::SavePages() {
  // There is one copy slot per page; a slot filled by an earlier loss keeps its pixels.
  m_pageCopies.resize(m_pages.size());
  for (size_t p = 0; p < m_pages.size(); ++p) {
    std::vector<uint32_t>& copy = m_pageCopies[p];
    const std::shared_ptr<TSurfaceTexture>& page = m_pages[p];
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    // A page already saved by an earlier loss keeps that copy.
    if (!copy.empty() || !page->Lock(pixels, pitch, 1)) {
      continue;
    }
    const size_t width = page->GetWidth();
    const size_t height = page->GetHeight();
    // The copy is packed with no pitch padding: width pixels per row, which is width * 4 bytes
    // because each pixel is a uint32_t.
    copy.resize(width * height);
    for (size_t y = 0; y < height; ++y) {
      std::memcpy(copy.data() + y * width, pixels + y * static_cast<size_t>(pitch), width * 4);
    }
    page->Unlock();
  }
}

void TTextureAtlasData::RestorePages() {
  for (size_t p = 0; p < m_pages.size() && p < m_pageCopies.size(); ++p) {
    const std::shared_ptr<TSurfaceTexture>& page = m_pages[p];
    const size_t width = page->GetWidth();
    const size_t height = page->GetHeight();
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    // A copy whose size does not match the page, including a missing one, is skipped, and that
    // page is left as the reset made it.
    if (m_pageCopies[p].size() != width * height || !page->Lock(pixels, pitch, 2)) {
      continue;
    }
    for (size_t y = 0; y < height; ++y) {
      std::memcpy(pixels + y * static_cast<size_t>(pitch), m_pageCopies[p].data() + y * width,
                  width * 4);
    }
    page->Unlock();
  }
  // The device holds the pixels again: the copies would only double them.
  m_pageCopies.clear();
  m_pageCopies.shrink_to_fit();
}

// ----------------------------------------------------------------- atlas

TTextureAtlas::TTextureAtlas() : m_data(std::make_unique<TTextureAtlasData>()) {}

TTextureAtlas::~TTextureAtlas() {
  if (TAssetManager* manager = GetAssetManager()) {
    // Unregisters the atlas under the address-based name that OwnName gives.
    manager->RemoveAsset(OwnName());
  }
}

TString TTextureAtlas::OwnName() const {
  return TString::Format("atlas:%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
}

std::shared_ptr<TTextureAtlas> TTextureAtlas::Create(const TString& name) {
  auto atlas = std::make_shared<TTextureAtlas>();
  if (TAssetManager* manager = GetAssetManager()) {
    // An empty name falls back to the address-based name from OwnName.
    manager->RegisterAsset(name.IsEmpty() ? atlas->OwnName() : name, atlas, false);
  }
  return atlas;
}

void TTextureAtlas::DropWaitingWork() {
  // The queues are cleared under the build mutex, so this call waits for a running build.
  TScopedLock lock(m_data->BuildMutex());
  m_data->QueuedTextures().clear();
  m_data->QueuedAnimations().clear();
}

void TTextureAtlas::OnDeviceLost() {
  // The pixels are copied while the pages still hold their device textures, before
  // page->OnDeviceLost gives those textures up.
  m_data->SavePages();
  for (const std::shared_ptr<TSurfaceTexture>& page : m_data->Pages()) {
    page->OnDeviceLost();
  }
}

void TTextureAtlas::OnDeviceReset() {
  // The pages get their device textures back first, so RestorePages has textures to lock and write
  // into.
  for (const std::shared_ptr<TSurfaceTexture>& page : m_data->Pages()) {
    page->OnDeviceReset();
  }
  m_data->RestorePages();
}

bool TTextureAtlas::Load() { return m_data->Process(); }

void TTextureAtlas::Complete(bool urgent) {
  if (m_data->completed) {
    return;
  }
  // The flag is set before any loading, so a second call returns at once even when it is urgent.
  m_data->completed = true;
  if (urgent) {
    std::vector<std::shared_ptr<TTexture>> textures;
    std::vector<std::shared_ptr<TAnimatedTexture>> animated;
    {
      // The queues are copied under the lock and loaded outside it, so the build mutex is not held
      // while the images load.
      TScopedLock lock(m_data->BuildMutex());
      textures.assign(m_data->QueuedTextures().begin(), m_data->QueuedTextures().end());
      animated.assign(m_data->QueuedAnimations().begin(), m_data->QueuedAnimations().end());
    }
    for (const std::shared_ptr<TTexture>& texture : textures) {
      texture->EnsureLoaded();
    }
    for (const std::shared_ptr<TAnimatedTexture>& texture : animated) {
      texture->EnsureLoadedWithAtlas();
    }
  }
  // Queues the build with the loader; the build itself runs in Load, which calls Process.
  RequestLoad(urgent);
}

float TTextureAtlas::GetProgress() const {
  // A total of 0 also answers 0, which avoids a division by zero; otherwise the result is done /
  // total, so 6 done of 8 gives 0.75.
  if (!m_data->completed || m_data->total == 0) {
    return 0.0f;
  }
  return static_cast<float>(m_data->done) / static_cast<float>(m_data->total);
}

}  // namespace RE50
