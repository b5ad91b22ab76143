// The monospaced font the program shows text in by default, at a given size, as this machine resolves it.
#pragma once

#include <QFont>

namespace sarvento {

inline QFont DisplayFont(int points) {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(points);
  return font;
}

}  // namespace sarvento
