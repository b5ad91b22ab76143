// Sizes of texts and pictures, which may be larger than a widget may be, as widget sizes.
#pragma once

#include <QWidget>
#include <QtGlobal>
#include <algorithm>

namespace sarvento {

inline int ClampToWidgetSize(qint64 value) {
  return static_cast<int>(std::clamp<qint64>(value, 0, QWIDGETSIZE_MAX));
}

}  // namespace sarvento
