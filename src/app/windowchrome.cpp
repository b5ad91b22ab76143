/*
 * Applies the window's flags, size and place, and reports its place back for storing. Place
 * records where it put the window, and SavedPlace falls back on that record when the desktop gives
 * no position.
 */
#include "app/windowchrome.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "core/windowfit.h"
#include "desktop/windowplace.h"
#include "desktop/x11/activate.h"
#include "desktop/x11/taskbar.h"
#include "widgets/label.h"

namespace sarvento {

TWindowChrome::TWindowChrome(QWidget& window) : window_(window) {}

void TWindowChrome::ApplyFlags(bool onTop, bool noTitleBar) {
  Qt::WindowFlags flags = Qt::Tool;
  if (onTop) {
    flags |= Qt::WindowStaysOnTopHint;
  }
  if (noTitleBar) {
    flags |= Qt::FramelessWindowHint;
  } else {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  }
  // Setting flags hides the window, so unchanged flags are left alone, and visibility is read
  // before the change to be restored after it.
  if (window_.windowFlags() != flags) {
    const bool visible = window_.isVisible();
    window_.setWindowFlags(flags);  // hides the window
    if (visible) {
      window_.show();
    }
  }
  SkipTaskbar();
}

void TWindowChrome::SkipTaskbar() {
  SetSkipTaskbar(&window_);
}

QPoint TWindowChrome::DefaultPlace(std::int32_t width, std::int32_t height) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
  // A 200 by 100 window on the 1024 by 768 fallback goes to 824, 636.
  return {area.width() - width, area.height() - height - 32};
}

void TWindowChrome::Place(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                          QSize minimum) {
  window_.setMinimumSize(minimum);
  std::vector<TWindowRect> screens;
  for (const QScreen* each : QGuiApplication::screens()) {
    const QRect area = each->geometry();
    screens.push_back({area.x(), area.y(), area.width(), area.height()});
  }
  const TWindowRect fitted =
      FitOnScreens({left, top, width, height}, screens, minimum.width(), minimum.height());
  window_.resize(fitted.width, fitted.height);
  window_.move(fitted.left, fitted.top);
  // Read back after the move, so the fallback is the fitted place and not the one passed in.
  storedPlace_ = window_.pos();
}

QPoint TWindowChrome::SavedPlace() const {
  return WindowPlace(&window_).value_or(storedPlace_);
}

QPoint TWindowChrome::KeyboardMenuPlace(QPoint inside) const {
  // The corner is in screen coordinates and inside is an offset from it: a corner at 300, 200 and
  // an inside of 10, 40 give 310, 240.
  return ClientTopLeft(&window_).value_or(window_.mapToGlobal(QPoint(0, 0))) + inside;
}

QSize TWindowChrome::MinimumSize(const QFont& displayFont) {
  const QFontMetrics metrics(displayFont);
  const int lineWidth = 8 * metrics.horizontalAdvance(QLatin1Char('0')) + 2 * TLabel::kMargin;
  return {std::min(100, lineWidth), std::min(32, metrics.height())};
}

}  // namespace sarvento
