// The main window's chrome: its window flags (kept on top, with or without a title bar), its absence
// from the taskbar, its place and size as stored and as it really is, and where a popup opened from
// the keyboard goes. Knows the window as a widget only, nothing of what it shows.
#pragma once

#include <QPoint>
#include <QSize>
#include <cstdint>

class QFont;
class QWidget;

namespace sarvento {

class TWindowChrome {
 public:
  explicit TWindowChrome(QWidget& window);

  // Gives the window the flags of a tool window kept on top or not, with a title bar (the caption and
  // a close button, nothing to minimise or maximise) or none; a window shown stays shown. The taskbar
  // hint is set again, since new flags may make a new native window.
  void ApplyFlags(bool onTop, bool noTitleBar);
  // Keeps the window off the taskbar.
  void SkipTaskbar();

  // The stored place and size: height and width are the client area's, top and left the window's
  // outer corner (the frame's where there is one). A place on other screens, or typed by hand, is
  // brought onto a screen there is now, and a size kept between minimum and that screen's size.
  void Place(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height, QSize minimum);
  // The place a window of the given height and width takes where none is stored: the bottom right of
  // the primary screen.
  static QPoint DefaultPlace(std::int32_t width, std::int32_t height);

  // Where the window is, to be stored: only a place the window really had; the stored one where the
  // window never got one of its own (not mapped yet, or a desktop that places windows itself).
  QPoint SavedPlace() const;

  // Where a popup opened from the keyboard goes, on the screen: at inside (in window coordinates)
  // from the window's top-left corner as the display has it now, which Qt's own idea of the
  // window's place may lag behind.
  QPoint KeyboardMenuPlace(QPoint inside) const;

  // The least size the window may be given, by the user or the settings: the design size, or one line
  // of the display font where that is smaller, small enough for any use the window had, large enough
  // to be seen, grabbed and given a right click.
  static QSize MinimumSize(const QFont& displayFont);

 private:
  QWidget& window_;
  // The place read at start-up, kept for a close that finds no place of the window's own.
  QPoint storedPlace_;
};

}  // namespace sarvento
