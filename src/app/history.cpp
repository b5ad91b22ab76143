#include "app/history.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <algorithm>
#include <utility>

#include "core/utf8.h"
#include "widgets/textrows.h"

namespace sarvento {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

int storedPictures = 0;

}  // namespace

std::string ListItemCaption(std::string_view text, std::size_t columns) {
  // Looks no further than the caption needs: a huge text costs what its first line shows.
  std::size_t end = Utf8LineCut(text, 0, columns);
  if (end < text.size() && text[end] != '\n' && text[end] != '\r') {
    // Cut before a character that the next code point still belongs to (a flag, a family, an accent).
    end = std::max<std::size_t>(ClusterStartBefore(text, end), std::min<std::size_t>(end, 1));
  }
  std::string caption(text.substr(0, end));
  if (end < text.size()) {
    caption += kEllipsis;
  }
  return caption;
}

THistoryItem::THistoryItem(std::string text) : THistoryItem(TStoredText(TSharedText(std::move(text)))) {}

THistoryItem::THistoryItem(TStoredText text, std::size_t stampSize)
    : QListWidgetItem(nullptr, kType), text_(std::move(text)), stampSize_(std::min(stampSize, text_.size())) {
  // The caption looks no further than its columns of code points of at most 4 bytes each, and the
  // few bytes after them that tell whether the last character goes on.
  constexpr std::size_t kCaptionBytes = 4 * kListItemColumns + 8;
  // NUL and the other control characters show as their visible symbols.
  setText(VisibleText(ListItemCaption(text_.Bytes(0, kCaptionBytes))));
}

THistoryItem::~THistoryItem() {
  SetPicture(nullptr);
}

void THistoryItem::SetPicture(std::unique_ptr<TPicture> picture) {
  storedPictures += (picture != nullptr) - (picture_ != nullptr);
  picture_ = std::move(picture);
}

int THistoryItem::StoredPictureCount() {
  return storedPictures;
}

THistoryList::THistoryList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  // A click, also on the entry already selected, counts as the user's selection.
  connect(this, &QAbstractItemView::clicked, this, &THistoryList::Click);
}

int THistoryList::ItemIndex() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.first());
}

void THistoryList::SetItemIndex(int index) {
  if (index < 0 || index >= count()) {
    clearSelection();
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return;
  }
  setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  scrollToItem(item(index));
}

THistoryItem* THistoryList::Entry(int index) const {
  QListWidgetItem* entry = item(index);
  return entry != nullptr && entry->type() == THistoryItem::kType ? static_cast<THistoryItem*>(entry)
                                                                  : nullptr;
}

void THistoryList::keyPressEvent(QKeyEvent* event) {
  const int before = ItemIndex();
  QListWidget::keyPressEvent(event);
  if (ItemIndex() != before) {
    emit Click();
  }
}

void THistoryList::mousePressEvent(QMouseEvent* event) {
  ignoringPress_ = event->button() != Qt::LeftButton || !indexAt(event->position().toPoint()).isValid();
  if (ignoringPress_) {
    // The popup comes with its own event, which a press taken here does not hold back.
    event->accept();
    return;
  }
  QListWidget::mousePressEvent(event);
}

void THistoryList::mouseMoveEvent(QMouseEvent* event) {
  if (ignoringPress_ || (event->buttons() & Qt::RightButton) != 0) {
    event->accept();
    return;
  }
  QListWidget::mouseMoveEvent(event);
}

void THistoryList::mouseReleaseEvent(QMouseEvent* event) {
  if (ignoringPress_) {
    ignoringPress_ = event->buttons() != Qt::NoButton;
    event->accept();
    return;
  }
  QListWidget::mouseReleaseEvent(event);
}

void THistoryList::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() != Qt::LeftButton || !index.isValid()) {
    event->accept();
    return;
  }
  // Qt's view takes the second press of a double click for the entry of the first and chooses nothing;
  // where the keys have chosen another entry in between, that press would be lost. It chooses its
  // entry, as a single click does.
  if (index != currentIndex()) {
    mousePressEvent(event);
    return;
  }
  QListWidget::mouseDoubleClickEvent(event);
}

}  // namespace sarvento
