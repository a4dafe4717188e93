// Takes a picture of the whole X display (the root window, which shows what
// every window drew there, frame and all) as a PNG file, once the display
// shows something at every given point: the tests look at what a player
// would see, not at what the program thinks it drew.
//   re50_screen_capture OUT.png SECONDS X,Y [X,Y ...]
// Exit code 0 when every point showed something within the time, 1 when the
// time ran out (the last picture is written all the same), 2 on a failure.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct TPicture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;  // top row first
};

bool Grab(Display* display, TPicture& picture) {
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, root, &attributes) == 0) {
    return false;
  }
  XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    return false;
  }
  picture.width = attributes.width;
  picture.height = attributes.height;
  picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      unsigned char* out = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
      out[0] = static_cast<unsigned char>((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
      out[1] = static_cast<unsigned char>((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
      out[2] = static_cast<unsigned char>((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
    }
  }
  XDestroyImage(image);
  return true;
}

bool ShowsSomething(const TPicture& picture, int x, int y) {
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) {
    return false;
  }
  const unsigned char* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
  return p[0] > 24 || p[1] > 24 || p[2] > 24;
}

bool Write(const TPicture& picture, const char* path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path, 0, picture.rgb.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT.png SECONDS X,Y ...\n", argv[0]);
    return 2;
  }
  std::vector<std::pair<int, int>> points;
  for (int i = 3; i < argc; ++i) {
    int x = 0;
    int y = 0;
    if (std::sscanf(argv[i], "%d,%d", &x, &y) != 2) {
      std::fprintf(stderr, "not a point: %s\n", argv[i]);
      return 2;
    }
    points.emplace_back(x, y);
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no display\n");
    return 2;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
  TPicture picture;
  bool shown = false;
  while (!shown) {
    if (!Grab(display, picture)) {
      XCloseDisplay(display);
      return 2;
    }
    shown = true;
    for (const auto& [x, y] : points) {
      shown = shown && ShowsSomething(picture, x, y);
    }
    if (!shown) {
      if (std::chrono::steady_clock::now() > deadline) {
        break;
      }
      usleep(500 * 1000);
    } else {
      // What is drawn may still be fading in: one more look a moment later.
      sleep(2);
      Grab(display, picture);
    }
  }
  XCloseDisplay(display);
  if (!Write(picture, argv[1])) {
    return 2;
  }
  return shown ? 0 : 1;
}
