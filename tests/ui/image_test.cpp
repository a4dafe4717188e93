// The image widget through the engine's own start-up: sizes, scale and the
// quarter turn, load options, opacity, the display fit, masks, drawing with
// flips and turns, and the layer images of buttons.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/image/image_codecs.h"
#include "core/render/texture.h"
#include "core/render/vertex_set.h"
#include "core/ui/button.h"
#include "core/ui/image.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {
namespace {

// Assets are written before the engine starts, so they are already on disk when start-up runs.
class ImageWidgetTest : public WidgetTest {
 protected:
  void BeforeEngine() override {
    // JPEG has no alpha channel; the PNG writer always writes one.
    WriteJpeg("photo.jpg", 100, 50);
    // Square and wide pictures exist for the display-fit test; their sizes give 1.5 and 0.5 on the
    // 800x600 display.
    WriteJpeg("square.jpg", 400, 400);
    WriteJpeg("wide.jpg", 1600, 1200);
    // Sixty by thirty, with the left thirty columns given one pixel value and the rest another;
    // the PNG is expected to read as not opaque.
    WritePng(AssetsFolder() / "sprite.png", 60, 30, [](int32_t x, int32_t) { return x < 30 ? 0xffff0000u : 0x8000ff00u; });
    // Same size as photo.jpg, so the masked image keeps the photo's 100 by 50.
    WritePng(AssetsFolder() / "photo_mask.png", 100, 50, [](int32_t, int32_t) { return 0xffffffffu; });
  }

  void WriteJpeg(const std::string& name, int32_t width, int32_t height) {
    // The pixel count is multiplied in size_t, and every pixel gets one value.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0xff4080c0u);
    std::vector<uint8_t> jpeg;
    // Row stride is width times four bytes, at quality 0.9. If encoding fails, the ASSERT returns
    // from this helper before WriteFile, so no file is written.
    ASSERT_TRUE(EncodeJpeg(pixels.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                           static_cast<size_t>(width) * 4, 0.9f, jpeg));
    WriteFile(AssetsFolder() / name, std::string(jpeg.begin(), jpeg.end()));
  }

  TImage* MakeImage(const std::string& fields, TWindow* parent = nullptr) { return Make<TImage>(fields, parent); }

  static bool Opaque(const TWindow* window) { return (window->GetFlags() & kOpaque) != 0; }

  struct TCorner {
    float x, y, u, v;
  };
  // The corners of the textured draws of the last frame, on the screen.
  std::vector<TCorner> TexturedCorners() {
    std::vector<TCorner> corners;
    for (const TRecordedDraw& draw : Device().Draws()) {
      // Only textured draws laid out as TColorVertex are read; untextured fills and other vertex
      // layouts are skipped.
      if (draw.texture == nullptr || draw.stride != sizeof(TColorVertex)) {
        continue;
      }
      // Steps by the draw's stride and stops before a trailing piece too short for a whole vertex.
      for (size_t at = 0; at + sizeof(TColorVertex) <= draw.vertices.size(); at += draw.stride) {
        TColorVertex vertex;
        // Copied out with memcpy rather than cast, since the byte buffer need not be aligned for
        // TColorVertex.
        std::memcpy(&vertex, draw.vertices.data() + at, sizeof(vertex));
        corners.push_back({vertex.x, vertex.y, vertex.u, vertex.v});
      }
    }
    return corners;
  }
};

TEST_F(ImageWidgetTest, TheWindowTakesTheScaledAndTurnedSizeOfItsTexture) {
  struct TCase {
    const char* fields;
    int32_t width, height;
  };
  const TCase cases[] = {
      {"image='photo.jpg'", 100, 50},
      {"image='photo.jpg', scale=1.5", 150, 75},
      {"image='photo.jpg', scale=1.5, rotate=true", 75, 150},
      {"image='sprite.png', scale=0.25", 15, 8},  // 7.5 goes up
      {"w=30, h=20", 30, 20},                     // no image: the base's size
      {"image='no_such_picture.png', w=30, h=20", 30, 20},
  };
  for (const TCase& c : cases) {
    TImage* image = MakeImage(c.fields);
    EXPECT_EQ(image->GetWidth(), c.width) << c.fields;
    EXPECT_EQ(image->GetHeight(), c.height) << c.fields;
  }
  TImage* turned = MakeImage("image='photo.jpg'");
  // Turning after creation swaps the window's width and height, and turning back restores them.
  turned->SetRotate(true);
  EXPECT_EQ(Describe(turned->GetRect()), "0,0,50,100");
  turned->SetRotate(false);
  EXPECT_EQ(Describe(turned->GetRect()), "0,0,100,50");
}

TEST_F(ImageWidgetTest, ATextureStillLoadingIsLoadedBeforeItsSizeIsTaken) {
  // Queued on the loader, not waited for: the image asks for it at once.
  std::shared_ptr<TTexture> texture = TTexture::Get("square.jpg");
  ASSERT_NE(texture, nullptr);
  auto* image = new TImage(true);
  Screen().AddChild(image);
  // A scale of 0.5 on the 400 by 400 texture must give the 200 by 200 checked next, which needs
  // the real size at once.
  image->SetTexture(texture, 0.5f);
  EXPECT_EQ(Describe(image->GetRect()), "0,0,200,200");
  EXPECT_NE(texture->GetLoadState(), kAssetNotLoaded);
}

TEST_F(ImageWidgetTest, LoadOptionsAreAddedToTheName) {
  struct TCase {
    bool alpha, mipmap;
    const char* name;
  };
  // Each option is added after "?" followed by a comma, with alpha always before mipmap.
  const TCase cases[] = {{false, false, "pic.png"},
                         {true, false, "pic.png?alpha,"},
                         {false, true, "pic.png?mipmap,"},
                         {true, true, "pic.png?alpha,mipmap,"}};
  for (const TCase& c : cases) {
    EXPECT_STREQ(TImage::TextureName("pic.png", c.alpha, c.mipmap).CStr(), c.name);
  }
  // The options reach the texture lookup: the image still finds its file.
  TImage* image = MakeImage("image='photo.jpg', alpha=true, mipmap=true");
  ASSERT_NE(image->GetTexture(), nullptr);
  EXPECT_EQ(image->GetWidth(), 100);
  // Asking for alpha makes even a JPEG, which has no alpha channel, not opaque.
  EXPECT_FALSE(Opaque(image));
}

TEST_F(ImageWidgetTest, OpacityFollowsAlphaAndTheTexturesAlphaChannel) {
  TImage* photo = MakeImage("image='photo.jpg'");
  EXPECT_TRUE(Opaque(photo));
  // A photo without alpha is opaque only at full alpha; 0.5 clears the flag and 1.0 sets it again.
  photo->SetAlpha(0.5f);
  EXPECT_FALSE(Opaque(photo));
  photo->SetAlpha(1.0f);
  EXPECT_TRUE(Opaque(photo));

  TImage* sprite = MakeImage("image='sprite.png'");
  // The PNG carries an alpha channel, so full alpha alone does not make it opaque.
  EXPECT_FALSE(Opaque(sprite));
  sprite->SetAlpha(1.0f);
  EXPECT_FALSE(Opaque(sprite));

  // With a separate mask the image stays opaque unless "alpha" says not.
  TImage* masked = MakeImage("image='photo.jpg', mask='photo_mask.png'");
  ASSERT_NE(masked->GetTexture(), nullptr);
  EXPECT_TRUE(Opaque(masked));
  EXPECT_EQ(masked->GetWidth(), 100);
  TImage* maskedAlpha = MakeImage("image='photo.jpg', mask='photo_mask.png', alpha=true");
  EXPECT_FALSE(Opaque(maskedAlpha));
}

TEST_F(ImageWidgetTest, AutoscaleFitsTheDisplay) {
  struct TCase {
    uint32_t width, height;
    float scale;
  };
  // At 800x600 each result matches the smaller ratio: 400x400 gives min(2, 1.5) = 1.5, 1600x1200
  // gives 0.5, and 800x600 gives 1. An empty texture gives 1.
  const TCase cases[] = {{400, 400, 1.5f}, {1600, 1200, 0.5f}, {800, 600, 0.5f * 2}, {0, 0, 1.0f}};
  for (const TCase& c : cases) {
    EXPECT_FLOAT_EQ(TImage::AutoScale(800, 600, c.width, c.height), c.scale) << c.width << "x" << c.height;
  }
  int32_t width = 0;
  int32_t height = 0;
  // Confirms the display really is 800x600, so the table's numbers also hold for images made from
  // fields.
  GetEngine()->GetDisplayMode(&width, &height, nullptr, nullptr, nullptr);
  ASSERT_EQ(width, 800);
  ASSERT_EQ(height, 600);
  EXPECT_FLOAT_EQ(MakeImage("image='square.jpg', autoscale=true")->GetScale(), 1.5f);
  EXPECT_FLOAT_EQ(MakeImage("image='wide.jpg', autoscale=true")->GetScale(), 0.5f);
  // An explicit scale wins.
  EXPECT_FLOAT_EQ(MakeImage("image='wide.jpg', autoscale=true, scale=0.25")->GetScale(), 0.25f);
}

TEST_F(ImageWidgetTest, FlipsAndTheQuarterTurnDrawInsideTheWindow) {
  struct TCase {
    const char* fields;
    // Texture coordinates at the window's top-left corner.
    bool uHigh, vHigh;
  };
  const TCase cases[] = {
      {"", false, false},
      {", hflip=true", true, false},
      {", vflip=true", false, true},
      {", hflip=true, vflip=true", true, true},
      {", rotate=true", false, true},  // turned clockwise: the bottom-left corner comes to the top
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.fields);
    // At scale 2 the 100 by 50 photo fills a 200 by 100 window placed at 200,100.
    TImage* image = MakeImage(std::string("image='photo.jpg', x=200, y=100, scale=2") + c.fields);
    // Dropping the earlier calls leaves only this frame's draws for TexturedCorners.
    Device().ClearCalls();
    Frame();
    const std::vector<TCorner> corners = TexturedCorners();
    ASSERT_FALSE(corners.empty());
    // Vertices are in the window's coordinates; the renderer's 2D origin
    // places them on the screen.
    const TRect rect = image->GetLocalRect();
    // Starts at the extremes so the first corner sets all four bounds.
    float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
    const TCorner* topLeft = &corners.front();
    for (const TCorner& corner : corners) {
      minX = std::min(minX, corner.x);
      minY = std::min(minY, corner.y);
      maxX = std::max(maxX, corner.x);
      maxY = std::max(maxY, corner.y);
      // The corner with the smallest x + y is the top-left one of an upright quad.
      if (corner.x + corner.y < topLeft->x + topLeft->y) topLeft = &corner;
    }
    EXPECT_NEAR(minX, rect.left, 1.0f);
    EXPECT_NEAR(minY, rect.top, 1.0f);
    EXPECT_NEAR(maxX, rect.right, 1.0f);
    EXPECT_NEAR(maxY, rect.bottom, 1.0f);
    // A high u or v at the top-left corner means that texture axis runs reversed there.
    EXPECT_EQ(topLeft->u > 0.5f, c.uHigh);
    EXPECT_EQ(topLeft->v > 0.5f, c.vHigh);
    // Each image is removed and deleted, so the next case's frame holds only its own quad.
    Screen().RemoveChild(image);
    delete image;
  }
}

TEST_F(ImageWidgetTest, ButtonLayersAreImagesFromGraphics) {
  auto* button = Make<TButton>(
      "name='toggle', type=1, x=10, y=10, graphics={'photo.jpg', 'sprite.png', '', 'photo.jpg'}, scale=0.5, "
      "hflip=true, vflip=true");
  // Layer images take scale 0.5, so the 100 by 50 photo gives 50 by 25 at 10,10.
  EXPECT_EQ(Describe(button->GetRect()), "10,10,60,35");
  auto* image0 = WindowCast<TImage>(button->FindChild("image0"));
  auto* image1 = WindowCast<TImage>(button->FindChild("image1"));
  ASSERT_NE(image0, nullptr);
  ASSERT_NE(image1, nullptr);
  // An empty name in graphics makes no layer image for that slot.
  EXPECT_EQ(button->FindChild("image2"), nullptr);
  ASSERT_NE(button->FindChild("image3"), nullptr);
  EXPECT_EQ(image0->GetFlip(), 0x13);
  // The 60 by 30 sprite at scale 0.5 is 30 by 15.
  EXPECT_EQ(Describe(image1->GetRect()), "0,0,30,15");
  EXPECT_NE(image0->GetFlags() & kOpenWindow, 0u);
  // Normal shows layer 0 only; the empty roll-over layer shows nothing.
  EXPECT_NE(image0->GetFlags() & kVisible, 0u);
  EXPECT_EQ(image1->GetFlags() & kVisible, 0u);
  // Roll-over hides layer 0 and layer 3 alike.
  button->SetState(TButton::kRollOver);
  EXPECT_EQ(image0->GetFlags() & kVisible, 0u);
  EXPECT_EQ(button->FindChild("image3")->GetFlags() & kVisible, 0u);

  // A push button takes three names and ignores a fourth.
  auto* push = Make<TButton>("name='push', x=10, y=100, graphics={'sprite.png', 'sprite.png', 'sprite.png', 'photo.jpg'}, rotate=true");
  EXPECT_EQ(push->FindChild("image3"), nullptr);
  // Turned, the 60 by 30 sprite stands 30 wide and 60 high from 10,100.
  EXPECT_EQ(Describe(push->GetRect()), "10,100,40,160");
}

}  // namespace
}  // namespace RE50
