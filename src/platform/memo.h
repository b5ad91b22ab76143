// The history log's control: a multi-line plain-text log that text is appended to.
//
// It shares the label's approach (UTF-8 kept as it came, a sparse line index built as text arrives, only
// the lines in view painted), so a log of many captures of many megabytes stays instant to append to
// and to scroll, and costs little more than its bytes: each added text is kept as given, shared with
// the history list. Large texts added while the log is hidden are indexed when it is shown. Long lines are
// shown with a horizontal scroll bar. The log can be read and scrolled; it is not editable.
#pragma once

#include <QAbstractScrollArea>
#include <memory>
#include <string>
#include <string_view>

#include "platform/sharedtext.h"

namespace sarvento {

class TMemo : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);
  ~TMemo() override;

  // Adds text at the end as a line of its own (a text with line breaks spans several lines).
  void Add(std::string_view text);
  // The same without a copy: the log shares the bytes with the other holders of the text.
  void Add(TSharedText text);
  void Clear();
  // The whole log as UTF-8, each added text ended by "\n". Made on demand: a copy of the whole log.
  const std::string& Text() const;
  // Number of lines (each Add adds at least one).
  std::size_t LineCount() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // Fits the scroll bars to the log's lines and columns and to the visible area.
  void UpdateScrollRanges();

  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace sarvento
