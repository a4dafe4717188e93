#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/assets/asset.h"
#include "core/render/texture.h"
#include "core/sprite/atlas_packer.h"
#include "core/threads/mutex.h"

namespace RE50 {

class TAnimatedTexture;
class TProxyTexture;
class TSurfaceTexture;

// One image to place: a texture, or a frame of one (a source rectangle of
// it), and the name its proxy will have.
class TTextureImageInfo : public TImageInfo {
 public:
  TTextureImageInfo(int32_t width, int32_t height, const std::shared_ptr<TTexture>& texture,
                    const TRect& source, const TString& name)
      : TImageInfo(width, height), texture(texture), sourceRect(source), name(name) {}

  std::shared_ptr<TTexture> texture;
  TRect sourceRect;  // all zero: the whole texture
  TString name;
};

// What an atlas is built from and what it made.
class TTextureAtlasData {
 public:
  // The longest side a page reaches.
  static constexpr int32_t kMaxPageSide = static_cast<int32_t>(TTexture::GetMaxTextureSize());

  TTextureAtlasData() = default;
  ~TTextureAtlasData();
  TTextureAtlasData(const TTextureAtlasData&) = delete;
  TTextureAtlasData& operator=(const TTextureAtlasData&) = delete;

  // Adds an image file: an animated texture when the name has a definition,
  // else an image texture; a name without a file adds nothing.
  void AddTexture(const TString& name);
  // Adds an asset already made.
  void AddAsset(const std::shared_ptr<TAsset>& asset);

  // The build: packs every queued image into pages and registers a proxy per
  // image. False when the loader was asked to stop.
  bool Process();
  // The pages' pixels are copied out while the device is lost (before the
  // pages give up their device textures) and come back after the reset;
  // between losses no copy is kept.
  void SavePages();
  void RestorePages();

  const std::vector<std::shared_ptr<TSurfaceTexture>>& Pages() const { return m_pages; }
  const std::vector<std::shared_ptr<TProxyTexture>>& Proxies() const { return m_proxies; }
  std::deque<std::shared_ptr<TTexture>>& QueuedTextures() { return m_textures; }
  std::deque<std::shared_ptr<TAnimatedTexture>>& QueuedAnimations() { return m_animated; }
  TMutex& BuildMutex() { return m_buildMutex; }

  int32_t total = 0;
  int32_t done = 0;
  bool completed = false;

 private:
  bool BuildTextures();
  bool BuildPage();
  bool CopyRotated(TTextureImageInfo& record, const std::shared_ptr<TSurfaceTexture>& page);
  void Count(const std::shared_ptr<TAsset>& asset);

  std::deque<std::shared_ptr<TTexture>> m_textures;
  std::deque<std::shared_ptr<TAnimatedTexture>> m_animated;
  std::vector<std::shared_ptr<TAnimatedTexture>> m_finished;
  std::vector<std::shared_ptr<TProxyTexture>> m_proxies;
  TImageInfoList m_records;
  std::vector<std::shared_ptr<TSurfaceTexture>> m_pages;
  std::vector<std::vector<uint32_t>> m_pageCopies;  // only while the device is lost
  TMutex m_buildMutex;
};

// Many small images packed into a few page textures, built on the loader
// thread as the atlas's load. Every image becomes a proxy texture registered
// under the image's plain name.
class TTextureAtlas : public TAsset {
 public:
  RE50_CLASS_IDENTITY(TTextureAtlas, TAsset)

  TTextureAtlas();
  ~TTextureAtlas() override;

  // A new atlas registered under the name ("atlas:<address>" for none).
  static std::shared_ptr<TTextureAtlas> Create(const TString& name);

  void OnDeviceLost() override;
  void OnDeviceReset() override;
  void DropWaitingWork() override;
  bool Load() override;

  // Once per atlas: with urgent, loads every queued image first; then queues
  // the build with the loader.
  void Complete(bool urgent);
  // done / total once completed; 0 before.
  float GetProgress() const;

  TTextureAtlasData& Data() { return *m_data; }

 private:
  TString OwnName() const;

  std::unique_ptr<TTextureAtlasData> m_data;
};

}  // namespace RE50
