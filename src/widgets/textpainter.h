// The measures that the display label and the history log share: the width of the font's 'M' (a
// column: tab stops are 8 of them apart, and a text too large to lay out whole is measured in them),
// lines on whole pixels, a blank margin left and right. What a line is drawn as comes from the font,
// laid out by textrows.h.
#pragma once

#include <QtGlobal>

class QWidget;

namespace sarvento {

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

 private:
  void Measure() const;

  const QWidget* owner_;
  mutable bool measured_ = false;
  mutable double charWidth_ = 1;
  mutable int lineHeight_ = 1;
  mutable int ascent_ = 0;
};

}  // namespace sarvento
