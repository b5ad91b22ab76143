// The display's label: plain text that stays fast for texts of hundreds of megabytes.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "clipboard/sharedtext.h"
#include "widgets/textindex.h"
#include "widgets/textpainter.h"
#include "widgets/textrows.h"

namespace sarvento {

// A read-only, plain-text label. Never interprets markup. It keeps the text as UTF-8, indexes its lines
// once per caption change (when first needed) and paints only the lines in view, laid out by the font
// segment by segment, so a caption of 100 MiB costs one linear pass, not a layout of the whole text.
// Tab stops are 8 columns apart; NUL and other control characters show as visible symbols.
class TLabel : public QWidget {
  Q_OBJECT

 public:
  explicit TLabel(QWidget* parent = nullptr);
  ~TLabel() override;

  // Takes the text over without copying it: pass an rvalue for big captions.
  void SetCaption(std::string caption);
  void SetCaption(std::string_view caption) { SetCaption(std::string(caption)); }
  // A string literal would match both overloads above.
  void SetCaption(const char* caption) { SetCaption(std::string(caption)); }
  // Shows text from byte `offset` on, sharing the bytes with the other holders of text.
  void SetCaption(TSharedText text, std::size_t offset = 0);
  std::string_view Caption() const;

  // A caption kept aside with its line index, to be shown again without indexing it anew.
  class TKeptCaption {
    friend class TLabel;
    TSharedText text_;
    std::size_t offset_ = 0;
    TTextIndex index_;
    bool indexed_ = true;
  };
  // Shows the kept caption and keeps the one shown until now in its place.
  void SwapCaption(TKeptCaption& kept);
  // A caption made ready to be shown by SwapCaption, its lines already indexed: text from byte
  // `offset` on. Touches no widget, so a worker thread can make it.
  static TKeptCaption Prepared(TSharedText text, std::size_t offset = 0);

  // A caption's shared text and the byte it is shown from: its text taken again without a copy.
  struct TCaptionText {
    TSharedText text;
    std::size_t offset = 0;
  };
  TCaptionText CaptionText() const;
  static TCaptionText CaptionText(const TKeptCaption& kept) { return {kept.text_, kept.offset_}; }

  // AutoSize on: the label takes the size of its text (clamped to what a widget may be; lines stay
  // reachable by scrolling even then). Off: it keeps the size it is given.
  void SetAutoSize(bool autoSize);
  bool AutoSize() const;

  QSize sizeHint() const override;

  // The text's measure: lines (line breaks are LF, CR LF and a lone CR; a text ending in a break has
  // an empty last line), the longest line in columns (a code point is one column, a tab runs to the
  // next multiple of 8), the width of a column of the font's Latin and the height of a line in pixels.
  // The widths of the lines are what the font draws them as, each grapheme cluster with its own
  // advance.
  qint64 LineCount() const;
  qint64 LongestLineColumns() const;
  qreal CharWidth() const;
  int LineHeight() const;
  // Blank pixels left and right of the text.
  static constexpr int kMargin = TTextPainter::kMargin;
  // A line is drawn in segments of about this many bytes at most, side by side, cut so: a paint draws
  // what is in view and a little more, however long the line, and each right-to-left run that is not
  // too long is kept in one segment, so that it is drawn in display order whole.
  static constexpr std::size_t kSegmentBytes = 2048;
  static constexpr TSegmentCut kSegmentCut = TSegmentCut::kOutsideRightToLeftRuns;

  // What a paint of `rect` draws when `visible` is the part of the label in view: lines
  // [firstLine, endLine), from firstX to endX pixels of the text's width, with line l's top at
  // originY + l * LineHeight() and the text's left edge at originX. A text taller or wider than a
  // widget may be is mapped onto the label proportionally to the scroll position, so the first line
  // shows at the top and the last at the bottom of the scroll range.
  struct TTextWindow {
    qint64 firstLine = 0;
    qint64 endLine = 0;
    double firstX = 0;
    double endX = 0;
    double originY = 0;
    double originX = 0;
  };
  TTextWindow TextWindow(const QRect& rect, const QRect& visible) const;
  // Columns [firstColumn, endColumn) of a line, tabs expanded to blanks; empty past the line's end or
  // for a line that does not exist.
  QString LineText(qint64 line, qint64 firstColumn, qint64 endColumn) const;
  // The byte of the caption where the place nearest to x pixels into line `line` (from the text's left
  // edge) is drawn; npos for a line that does not exist.
  std::size_t ByteAt(qint64 line, double x) const;
  // Where segment k of line `line` starts, in pixels from the text's left edge, as the label places it
  // now (by what it knows of the advances of the segments before it, or by columns while it knows
  // nothing of them); 0 for a line of one segment.
  double SegmentX(qint64 line, std::size_t k) const;

 signals:
  void Click();  // a left-button press and release on the label

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TextChanged();
  // The text's measure changed: the label takes its new size.
  void SizeChanged();
  void WatchParent();

  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace sarvento
