// The history log's control: a multi-line plain-text log that text is appended to.
//
// It shares the label's approach (UTF-8 kept as it came, a sparse line index built as text arrives, only
// the lines in view painted), so a log of many captures of many megabytes stays instant to append to
// and to scroll. The log is never shortened, so it keeps its text compressed (core/textstore.h, shared
// with the history list): a scroll decompresses only the blocks it shows. Large texts added while the
// log is hidden are indexed when it is shown, or on a worker thread once many of them wait.
//
// Long lines wrap at the view's width by what the font draws (Qt's text layout, line by line, and for
// a long line segment by segment, so only what is in view is ever laid out). The vertical scroll bar
// counts logical lines (a wrapped line is one step of it), so it never needs the rows of the whole
// log; the keys and the wheel move by rows. The cursor moves over whole grapheme clusters, with Ctrl
// over words; a drag selects what is under the mouse, right-to-left runs included.
// While the view shows the log's end, added lines keep it there. Text can be selected by mouse
// (press, drag, shift-click) and keys (shift with the arrows, Home/End, Page Up/Down, Ctrl+Home/End),
// all of it with Ctrl+A, and copied with the platform's copy key. The log is not editable.
#pragma once

#include <QAbstractScrollArea>
#include <memory>
#include <string>
#include <string_view>

#include "core/sharedtext.h"
#include "core/textstore.h"

namespace sarvento {

class TMemo : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);
  ~TMemo() override;

  // Adds text at the end as a line of its own (a text with line breaks spans several lines). Gives the
  // text as the log keeps it, for the history list to share.
  TStoredText Add(std::string_view text);
  // The same without a copy: the log shares the bytes with the other holders of the text until it has
  // compressed them.
  TStoredText Add(TSharedText text);
  void Clear();
  // Where the log's text is kept (for its figures: how much of it is compressed, and into how much).
  const TTextStore& Store() const;
  // The whole log as UTF-8, each added text ended by "\n". Made on demand: a copy of the whole log.
  std::string Text() const;
  // Number of lines (each Add adds at least one).
  std::size_t LineCount() const;
  // The selected text as it was added: the selected bytes, with a line break between added texts.
  std::string SelectedText() const;
  void SelectAll();
  // The selection as byte offsets into Text(): its start and end (start <= end; equal when nothing is
  // selected) and the cursor, the end the keys move.
  struct TByteSelection {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t cursor = 0;
  };
  TByteSelection SelectionBytes() const;
  // Selects the bytes of Text() from anchor to cursor (either order; offsets inside a code point go
  // back to its start, offsets past the end to the end).
  void SelectBytes(std::size_t anchor, std::size_t cursor);
  // Puts the selected text on the clipboard (a change of it like any other program's); nothing when
  // nothing is selected.
  void CopyToClipboard() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Fits the scroll bars to the log's lines and columns and to the visible area.
  void UpdateScrollRanges();

  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace sarvento
