#pragma once
#include <cstdint>
#include <memory>

#include "core/render/texture.h"

namespace RE50 {

class TSurfaceTexture;

// A texture that stands for a rectangle of an atlas page. It is registered
// under its image's plain name, so drawing code that asks for the image gets
// the proxy; it draws its region of the page and has no pixels of its own.
class TProxyTexture : public TTexture {
 public:
  RE50_CLASS_IDENTITY(TProxyTexture, TTexture)

  TProxyTexture(const TString& name, const TRect& region, bool rotated,
                const std::shared_ptr<TSurfaceTexture>& page);
  ~TProxyTexture() override;

  // A new proxy registered under the name (and its plain aliases); empty
  // without a page.
  static std::shared_ptr<TProxyTexture> Create(const TString& name, const TRect& region,
                                               bool rotated,
                                               const std::shared_ptr<TSurfaceTexture>& page);

  uint32_t GetWidth() override;
  uint32_t GetHeight() override;
  TString GetName() const override { return m_name; }
  bool IsSlow() override;
  bool IsRenderTarget() const override;
  bool HasAlpha() override;
  bool GetTexCoordRect(TTexCoordRect& rect, bool& rotated) override;
  TGfxTexture* GetDeviceTexture() override;
  std::shared_ptr<TTexture> GetPageTexture() override;
  bool Lock(uint32_t*&, int32_t&, int32_t) override { return false; }
  void Unlock() override {}
  void Draw(const TDrawSpec& spec) override;

  const TRect& GetRegion() const { return m_region; }
  bool IsRotated() const { return m_rotated; }
  const std::shared_ptr<TSurfaceTexture>& GetPage() const { return m_page; }

 private:
  std::shared_ptr<TSurfaceTexture> m_page;
  TTexCoordRect m_texCoords;
  TRect m_region;
  bool m_rotated;
  TString m_name;
};

// The asset registered under the name when it is a proxy, else empty.
std::shared_ptr<TProxyTexture> FindProxyTexture(const TString& name);

}  // namespace RE50
