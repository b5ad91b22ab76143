// Where a window stored in the settings may go on the screens there are now: a place saved on another
// set of screens (a wider one, a second one since unplugged) or typed by hand must not leave the window
// off the screen, or larger than it, where the user can neither see nor reach it.
#pragma once

#include <cstdint>
#include <vector>

namespace sarvento {

// A rectangle in the desktop's coordinates: left and top edge, width and height.
struct TWindowRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const TWindowRect&) const = default;
};

// The stored window rectangle made to fit the screens:
// - the size is at least `minimumWidth` x `minimumHeight`;
// - a window that lies wholly on one screen keeps its place;
// - any other goes to the screen nearest to it (the one it overlaps most, else the one at the least
//   distance), is made no larger than that screen, and is moved, by as little as it takes, so that it
//   lies wholly on it.
// Without any screen the place is kept.
TWindowRect FitOnScreens(TWindowRect stored, const std::vector<TWindowRect>& screens,
                         std::int32_t minimumWidth, std::int32_t minimumHeight);

}  // namespace sarvento
