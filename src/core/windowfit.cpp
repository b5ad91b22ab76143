#include "core/windowfit.h"

#include <algorithm>
#include <limits>

namespace sarvento {

namespace {

// Edges in 64 bits: a stored left near the largest integer plus a width must not overflow.
struct Span {
  std::int64_t begin;
  std::int64_t end;
};

Span Horizontal(const TWindowRect& r) {
  return {r.left, std::int64_t{r.left} + r.width};
}

Span Vertical(const TWindowRect& r) {
  return {r.top, std::int64_t{r.top} + r.height};
}

std::int64_t Overlap(Span a, Span b) {
  return std::max<std::int64_t>(0, std::min(a.end, b.end) - std::max(a.begin, b.begin));
}

// How far apart two spans are (0 when they touch or overlap).
std::int64_t Gap(Span a, Span b) {
  return std::max<std::int64_t>({0, b.begin - a.end, a.begin - b.end});
}

bool Contains(Span outer, Span inner) {
  return inner.begin >= outer.begin && inner.end <= outer.end;
}

// Where a span of `length` starting at `begin` goes so that it lies within `within` (length fits).
std::int32_t Within(std::int64_t begin, std::int64_t length, Span within) {
  return static_cast<std::int32_t>(
      std::clamp(begin, within.begin, std::max(within.begin, within.end - length)));
}

}  // namespace

TWindowRect FitOnScreens(TWindowRect stored, const std::vector<TWindowRect>& screens,
                         std::int32_t minimumWidth, std::int32_t minimumHeight) {
  TWindowRect fitted = stored;
  fitted.width = std::max(stored.width, minimumWidth);
  fitted.height = std::max(stored.height, minimumHeight);
  if (screens.empty()) {
    return fitted;
  }
  const Span x = Horizontal(fitted);
  const Span y = Vertical(fitted);
  for (const TWindowRect& screen : screens) {
    if (Contains(Horizontal(screen), x) && Contains(Vertical(screen), y)) {
      return fitted;
    }
  }

  // The nearest screen: the largest overlap, else the least distance.
  const TWindowRect* nearest = nullptr;
  std::int64_t bestOverlap = 0;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (const TWindowRect& screen : screens) {
    const std::int64_t overlap = Overlap(x, Horizontal(screen)) * Overlap(y, Vertical(screen));
    // In floating point: the squares of gaps of up to 2^32 do not fit 64-bit integers.
    const auto dx = static_cast<double>(Gap(x, Horizontal(screen)));
    const auto dy = static_cast<double>(Gap(y, Vertical(screen)));
    const double distance = dx * dx + dy * dy;
    if (overlap > bestOverlap || (bestOverlap == 0 && overlap == 0 && distance < bestDistance)) {
      nearest = &screen;
      bestOverlap = overlap;
      bestDistance = distance;
    }
  }
  if (nearest == nullptr) {
    nearest = &screens.front();
  }

  fitted.width = std::min(fitted.width, std::max(nearest->width, 1));
  fitted.height = std::min(fitted.height, std::max(nearest->height, 1));
  fitted.left = Within(fitted.left, fitted.width, Horizontal(*nearest));
  fitted.top = Within(fitted.top, fitted.height, Vertical(*nearest));
  return fitted;
}

}  // namespace sarvento
