// The history list's pieces: an entry that owns its full text and its stored picture, the list control
// that tells the user's selections from the program's, and the one-line caption an entry shows.
#pragma once

#include <QListWidget>
#include <QListWidgetItem>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "clipboard/picture.h"
#include "core/sharedtext.h"
#include "core/textstore.h"

namespace sarvento {

// The most characters of an entry's text that its row shows.
inline constexpr std::size_t kListItemColumns = 200;

// What a list row shows for an entry text: its first line, cut to at most `columns` characters
// (UTF-8 code points, never split, nor a character made of several), with an ellipsis (U+2026) when anything
// was left out. A row is one line however long the text is, so a huge clipboard text costs the list nothing
// to lay out.
std::string ListItemCaption(std::string_view text, std::size_t columns = kListItemColumns);

// One history entry: the full text (prefix included) and, for a captured picture, an optional copy of
// it that the entry owns and releases when it leaves the list.
class THistoryItem : public QListWidgetItem {
 public:
  static constexpr int kType = QListWidgetItem::UserType + 1;

  explicit THistoryItem(std::string text);
  // Shares the text with the log and the hint: the entry holds the log's compressed copy, and its row
  // shows a caption made now, so the text is read back only when it is asked for. The text's first
  // `stampSize` bytes are its date/time stamp.
  explicit THistoryItem(TStoredText text, std::size_t stampSize = 0);
  ~THistoryItem() override;
  THistoryItem(const THistoryItem&) = delete;
  THistoryItem& operator=(const THistoryItem&) = delete;

  // The whole text, read back from where it is kept.
  TSharedText Text() const { return text_.Whole(); }
  const TStoredText& StoredText() const { return text_; }
  // The text without its date/time stamp: what was copied (or the picture's marker).
  TSharedText Unstamped() const { return text_.Bytes(stampSize_, text_.size()); }
  TPicture* Picture() const { return picture_.get(); }
  void SetPicture(std::unique_ptr<TPicture> picture);

  // Stored pictures alive in all entries of the process: lets a caller see that an entry's picture
  // went with it.
  static int StoredPictureCount();

 private:
  TStoredText text_;
  std::size_t stampSize_ = 0;
  std::unique_ptr<TPicture> picture_;
};

// The history list control. Click() is raised for the user's selections only: a click on an entry
// (also on the one already selected) and a key that moves the selection. Selections the program makes
// raise nothing.
class THistoryList : public QListWidget {
  Q_OBJECT

 public:
  explicit THistoryList(QWidget* parent = nullptr);

  // The selected entry's index, -1 when none is selected.
  int ItemIndex() const;
  // Selects entry index and scrolls it into view; -1 leaves no entry selected. Raises no Click().
  void SetItemIndex(int index);
  THistoryItem* Entry(int index) const;

 signals:
  void Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // The highlight marks the clipboard's entry: only a left click on an entry moves it. A right click
  // opens the popup and changes nothing; a click below the last entry changes nothing.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // Set by a press the list ignores, until its buttons are released: its moves and release are
  // ignored too, so that they select nothing either.
  bool ignoringPress_ = false;
};

}  // namespace sarvento
