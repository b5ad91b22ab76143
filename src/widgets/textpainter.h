// The grid that the display label and the history log paint plain text in, so both measure and draw
// it alike: a column per code point (a tab runs to the next multiple of 8), the width of the font's
// 'M'; lines on whole pixels; a blank margin left and right. Only the lines and columns asked for are
// drawn, from a text's line index, so a text of hundreds of megabytes paints as fast as a short one.
#pragma once

#include <QtGlobal>
#include <cstddef>

class QPainter;
class QWidget;

namespace sarvento {

class TTextIndex;

class TTextPainter {
 public:
  // Blank pixels left and right of the text.
  static constexpr int kMargin = 2;

  // Measures and paints in owner's font.
  explicit TTextPainter(const QWidget* owner) : owner_(owner) {}

  // The owner's font changed: it is measured again when next needed. Of the fonts that a control is
  // given one after the other before anything looks at its size, only the last is loaded and measured.
  void FontChanged() { measured_ = false; }

  double CharWidth() const;
  int LineHeight() const;
  int Ascent() const;
  // The pixels that `columns` columns take, margins included.
  qint64 Width(qint64 columns) const;

  // Draws columns [firstColumn, endColumn) of the line [start, end) of index's text: column c's left
  // at originX + c * CharWidth(), the line's top at top. The painter's font and pen are the caller's.
  void PaintLine(QPainter& painter, const TTextIndex& index, std::size_t start, std::size_t end,
                 qint64 firstColumn, qint64 endColumn, double originX, double top) const;

 private:
  void Measure() const;

  const QWidget* owner_;
  mutable bool measured_ = false;
  mutable double charWidth_ = 1;
  mutable int lineHeight_ = 1;
  mutable int ascent_ = 0;
};

}  // namespace sarvento
