// The window system the program starts on when the user has chosen none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/startplatform.h"

namespace sarvento {
namespace {

// One environment and command line. A nullptr stands for a variable that is not set, "" for one
// that is set but empty.
struct PlatformCase {
  const char* what;
  const char* waylandDisplay;
  const char* display;
  const char* qpaPlatform;
  // Starts with the program's name, as in main, but has no null pointer after the last argument,
  // so the count passed along is the only bound.
  std::vector<const char*> argv;
  // Empty when no platform is to be forced.
  std::string expected;
};

// The answer is "xcb" only when WAYLAND_DISPLAY and DISPLAY both have a value and neither
// QT_QPA_PLATFORM nor a platform option names a choice. Each row that expects "" breaks one of
// these conditions.
TEST(StartPlatformTest, XwaylandIsChosenUnlessTheUserChose) {
  const std::vector<PlatformCase> cases = {
      {"Wayland with Xwayland", "wayland-0", ":0", nullptr, {"sarvento"}, "xcb"},
      {"empty QT_QPA_PLATFORM counts as unset", "wayland-0", ":0", "", {"sarvento"}, "xcb"},
      {"unrelated arguments", "wayland-0", ":0", nullptr, {"sarvento", "-style", "fusion"}, "xcb"},
      {"Wayland without Xwayland", "wayland-0", nullptr, nullptr, {"sarvento"}, ""},
      {"empty DISPLAY", "wayland-0", "", nullptr, {"sarvento"}, ""},
      {"X11 session", nullptr, ":0", nullptr, {"sarvento"}, ""},
      {"empty WAYLAND_DISPLAY", "", ":0", nullptr, {"sarvento"}, ""},
      {"QT_QPA_PLATFORM=wayland wins", "wayland-0", ":0", "wayland", {"sarvento"}, ""},
      {"-platform wins", "wayland-0", ":0", nullptr, {"sarvento", "-platform", "wayland"}, ""},
      {"--platform wins", "wayland-0", ":0", nullptr, {"sarvento", "--platform", "wayland"}, ""},
      {"the program's name is no argument", "wayland-0", ":0", nullptr, {"-platform"}, "xcb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The values go in as arguments, not through the real environment, so the rows cannot affect
    // each other or the test process.
    EXPECT_EQ(PlatformToForce(c.waylandDisplay, c.display, c.qpaPlatform, static_cast<int>(c.argv.size()),
                              c.argv.data()),
              c.expected);
  }
}

// Not the reverse of the test above: with Wayland alone nothing is forced, yet a display counts as
// found.
TEST(StartPlatformTest, NoDisplayOnlyWithoutAnyWindowSystemOrChoice) {
  struct NoDisplayCase {
    const char* what;
    const char* waylandDisplay;
    const char* display;
    const char* qpaPlatform;
    std::vector<const char*> argv;
    bool expected;
  };
  // A chosen platform gives false even with no display set, since some, such as offscreen and vnc,
  // need no window system. In the last row "-platform" stands at index 0, where it is the
  // program's name and no choice, so the answer stays true.
  const std::vector<NoDisplayCase> cases = {
      {"nothing set", nullptr, nullptr, nullptr, {"sarvento"}, true},
      {"empty variables count as unset", "", "", "", {"sarvento"}, true},
      {"X11", nullptr, ":0", nullptr, {"sarvento"}, false},
      {"Wayland", "wayland-0", nullptr, nullptr, {"sarvento"}, false},
      {"a platform chosen (offscreen)", nullptr, nullptr, "offscreen", {"sarvento"}, false},
      {"-platform chosen", nullptr, nullptr, nullptr, {"sarvento", "-platform", "offscreen"}, false},
      {"--platform chosen", nullptr, nullptr, nullptr, {"sarvento", "--platform", "vnc"}, false},
      {"the program's name is no argument", nullptr, nullptr, nullptr, {"-platform"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NoDisplayFound(c.waylandDisplay, c.display, c.qpaPlatform, static_cast<int>(c.argv.size()),
                             c.argv.data()),
              c.expected);
  }
}

}  // namespace
}  // namespace sarvento
