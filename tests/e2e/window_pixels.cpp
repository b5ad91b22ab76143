// What a window shows on the screen, for the end-to-end tests: its pixels as a binary PPM (P6), read
// from the X server, so that a test sees what the user sees without an image tool.
//
//   window_pixels WINDOW FILE   writes the pixels of WINDOW (an id, decimal or 0x hex; "root" for the
//                               whole screen) to FILE
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "window_pixels: %s\n", message.c_str());
  std::exit(2);
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    Die("usage: window_pixels WINDOW FILE");
  }
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c) != 0) {
    Die("cannot connect to the X server");
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber; ++i) {
    xcb_screen_next(&screens);
  }
  const xcb_screen_t* screen = screens.data;
  const std::string which = argv[1];
  const xcb_window_t window =
      which == "root" ? screen->root : static_cast<xcb_window_t>(std::strtoul(which.c_str(), nullptr, 0));

  Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr),
                                           &std::free);
  if (!geometry) {
    Die("no such window: " + which);
  }
  const int width = geometry->width;
  const int height = geometry->height;
  Reply<xcb_get_image_reply_t> image(
      xcb_get_image_reply(
          c,
          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height, ~0U),
          nullptr),
      &std::free);
  if (!image) {
    Die("the window's pixels cannot be read (is it mapped?)");
  }
  if (image->depth != 24 && image->depth != 32) {
    Die("unsupported depth " + std::to_string(image->depth));
  }
  // Depth 24 and 32 come as 32-bit pixels, blue first (a little-endian server, as Xvfb on x86).
  const std::uint8_t* data = xcb_get_image_data(image.get());
  const int length = xcb_get_image_data_length(image.get());
  const int stride = length / height;
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    Die(std::string("cannot write ") + argv[2]);
  }
  std::fprintf(out, "P6\n%d %d\n255\n", width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = data + y * stride + x * 4;
      const unsigned char rgb[3] = {p[2], p[1], p[0]};
      std::fwrite(rgb, 1, 3, out);
    }
  }
  std::fclose(out);
  xcb_disconnect(c);
  return 0;
}
