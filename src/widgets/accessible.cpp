/*
 * Presents the label and the log to assistive tools. InstallAccessibility registers Factory with
 * Qt, which calls it with a class name and gets an adapter for the two classes it knows. The log's
 * adapter keeps no text or selection of its own: it reads the memo again when asked and converts
 * between UTF-8 byte offsets and Qt's UTF-16 offsets, so a single query can convert the whole log.
 */
#include "widgets/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <string>
#include <string_view>

#include "core/utf8.h"
#include "widgets/label.h"
#include "widgets/memo.h"

namespace sarvento {

namespace {

// The UTF-8 text as Qt's text, cut at a code point to at most `limit` bytes.
QString Limited(std::string_view text, std::size_t limit) {
  if (text.size() > limit) {
    // The ellipsis is added after the cut, so it comes on top of limit.
    const std::size_t cut = Utf8CodePointStart(text, limit);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(cut)) + QChar(0x2026);
  }
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The label: static text named by what it shows (the mask, for a secret, since that is all it shows).
class TLabelAccessible : public QAccessibleWidget {
 public:
  explicit TLabelAccessible(TLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name || t == QAccessible::Value) {
      return Limited(static_cast<const TLabel*>(widget())->Caption(), kAccessibleTextLimit);
    }
    return QAccessibleWidget::text(t);
  }
};

// The log: multi-line text that can be read and selected, not edited. Offsets are Qt's (UTF-16 code
// units), the log's own are UTF-8 bytes.
class TMemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TMemoAccessible(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast must come before the conversion to void*: the text interface is a second base, at
    // another address than the first.
    return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                              : QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // The role is EditableText, so these flags are what tells a reader that the log cannot be
    // typed into.
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    s.editable = false;
    return s;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) {
      return All();
    }
    return QAccessibleWidget::text(t);
  }

  // QAccessibleTextInterface
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    const TMemo::TByteSelection s = Memo()->SelectionBytes();
    // An empty selection, or an index other than 0, leaves both offsets at 0, in step with
    // selectionCount, which is never above 1.
    if (selectionIndex == 0 && s.start != s.end) {
      *startOffset = Utf16Offset(s.start);
      *endOffset = Utf16Offset(s.end);
    }
  }
  int selectionCount() const override {
    const TMemo::TByteSelection s = Memo()->SelectionBytes();
    return s.start != s.end ? 1 : 0;
  }
  // The log has one selection, so adding one replaces it.
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void removeSelection(int selectionIndex) override {
    if (selectionIndex == 0) {
      // Selecting from the cursor to itself drops the selection and leaves the cursor where it
      // was.
      const std::size_t cursor = Memo()->SelectionBytes().cursor;
      Memo()->SelectBytes(cursor, cursor);
    }
  }
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    if (selectionIndex == 0) {
      Memo()->SelectBytes(ByteOffset(startOffset), ByteOffset(endOffset));
    }
  }
  int cursorPosition() const override { return Utf16Offset(Memo()->SelectionBytes().cursor); }
  void setCursorPosition(int position) override {
    const std::size_t byte = ByteOffset(position);
    Memo()->SelectBytes(byte, byte);
  }
  QString text(int startOffset, int endOffset) const override {
    return All().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(All().size()); }
  QRect characterRect(int /*offset*/) const override { return {}; }
  int offsetAtPoint(const QPoint& /*point*/) const override { return -1; }
  void scrollToSubstring(int /*startIndex*/, int /*endIndex*/) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }

 private:
  TMemo* Memo() const { return static_cast<TMemo*>(widget()); }
  QString All() const { return QString::fromStdString(Memo()->Text()); }
  // Converts the text before byte and counts its UTF-16 units: after a leading "é", byte 2 gives
  // 1. A byte past the end counts as the end.
  int Utf16Offset(std::size_t byte) const {
    const std::string& text = Memo()->Text();
    return static_cast<int>(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min(byte, text.size()))).size());
  }
  // The way back: the first offset units are encoded again and their bytes counted, so in "éa"
  // offset 1 gives 2. Negative offsets give 0, and those past the end the full length.
  std::size_t ByteOffset(int offset) const {
    return offset <= 0 ? 0 : static_cast<std::size_t>(All().left(offset).toUtf8().size());
  }
};

// The keys are class names with their namespace, and the casts rely on them. Null tells Qt that
// this factory has nothing for the object.
QAccessibleInterface* Factory(const QString& key, QObject* object) {
  if (key == QLatin1String("sarvento::TLabel")) {
    return new TLabelAccessible(static_cast<TLabel*>(object));
  }
  if (key == QLatin1String("sarvento::TMemo")) {
    return new TMemoAccessible(static_cast<TMemo*>(object));
  }
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  // The static's initializer runs once, so repeated calls do not register the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(&Factory);
    return true;
  }();
  static_cast<void>(installed);
}

}  // namespace sarvento
