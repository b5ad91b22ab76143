// The system clipboard, as one interface over the desktop's clipboard service.
//
// Everything above the platform layer reaches the clipboard only through TClipboard. Every backend
// announces a change only once its content is in hand, read without blocking the window: the capture,
// the refresh and the recall after it all see the one snapshot of that change, and a change that a
// newer one supersedes before it was read is dropped. On X11 the backend reads over a connection of
// its own (x11/clipboard_x11.cpp), on Wayland through data-control (wayland/clipboard_wayland.cpp);
// elsewhere QClipboard stands behind it (clipboard_qt.cpp).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "clipboard/sharedtext.h"
#include "core/boundedbuffer.h"

class QMimeData;

namespace sarvento {

class TBitmap;
class TMetafile;

enum TClipboardFormat {
  CF_TEXT,          // text/plain (UTF-8)
  CF_BITMAP,        // any raster image
  CF_METAFILEPICT,  // image/svg+xml
  CF_ENHMETAFILE,   // the same vector form
};

class TClipboard : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~TClipboard() override = default;

  // Whether the clipboard offers the format now. Looks at the offered types only: no data transfer.
  virtual bool HasFormat(TClipboardFormat format) const = 0;
  // Changes of the content seen so far. It has moved on before Changed() is emitted for a change.
  std::uint64_t ChangeCount() const { return changeCount_; }
  // The offered MIME types, without transferring data.
  virtual QStringList Formats() const = 0;
  // The raw bytes of one offered type; empty when it is not offered or cannot be had.
  virtual QByteArray Data(const QString& mimeType) const = 0;

  // The text as UTF-8, whole (NUL bytes included); empty when there is none.
  virtual std::string AsText() const = 0;
  // prefix followed by AsText(), made in the same one copy of the clipboard's bytes: a large text is
  // not copied a second time to put a few bytes in front of it.
  virtual std::string PrefixedText(std::string_view prefix) const = 0;
  // The same text shared: where the text was read into a block with room in front of it, the prefix
  // goes there and the text is not copied at all.
  virtual TSharedText CapturedText(std::string_view prefix) const {
    return TSharedText(PrefixedText(prefix));
  }
  // Each of these replaces the whole clipboard content in one change.
  virtual void SetAsText(std::string_view text) = 0;
  virtual void Assign(const TBitmap& bitmap) = 0;      // offered as image/png
  virtual void Assign(const TMetafile& metafile) = 0;  // offered as image/svg+xml
  // Whether the owner marked the content as a secret (a password manager's copy): such content should
  // be neither shown nor kept.
  virtual bool IsSecret() const = 0;
  // Whether a change has been seen whose content is still being read: every read answers from the
  // change before it until Changed() announces it (or a newer change replaces it).
  virtual bool ReadInProgress() const { return false; }
  // The one line to show instead of the change's text or picture when the owner offered more of it
  // than the read limit allows (nothing of it was kept); empty when there is no such content.
  virtual std::string TooLargeNote(TTooLarge kind) const {
    (void)kind;
    return {};
  }

 signals:
  // Emitted once for every change of the clipboard's content, whoever made it.
  void Changed();

 protected:
  // Counts a change and emits Changed(): what an implementation calls for each change.
  void ContentChanged() {
    ++changeCount_;
    emit Changed();
  }

 private:
  std::uint64_t changeCount_ = 0;
};

// What one change of the clipboard held, read in full before the change is announced. Types that
// gave nothing (refused, empty, an error, the owner stopped answering) are not listed: they count as
// not offered.
struct TClipboardSnapshot {
  QStringList formats;              // the offered types, as the owner named them
  QHash<QString, QByteArray> data;  // the bytes read, by type: the secret hint, the picture types
  QByteArray text;                  // the text as UTF-8, when a text type is listed
  QImage image;                     // an in-process image offered as application/x-qt-image
  bool secret = false;
  // The text or picture the owner offered passed the read limit (the text types and picture types
  // are then not listed): the limit it passed.
  std::size_t textTooLarge = 0;
  std::size_t pictureTooLarge = 0;
};

// The most bytes of text or of a picture that a read takes from a clipboard owner; reads that start
// later take a new limit.
std::size_t ClipboardLimit();
void SetClipboardLimit(std::size_t bytes);

// Which of an offer's types to read for a snapshot, one at a time, in order: the password managers'
// secret hint, the text (the first type that gives text, UTF-8 preferred), the preferred raster type
// (the next one when it gives nothing), SVG. The types read are never decoded beyond text encodings.
class TSnapshotBuilder {
 public:
  // offered: the owner's types. Types that are never read for their content (Qt's in-process image,
  // say) are kept as offered.
  explicit TSnapshotBuilder(QStringList offered);

  // The type to read next; none when the snapshot is complete.
  std::optional<QString> Next() const;
  // The bytes that the type Next() named gave; empty when it gave nothing or failed.
  void Take(const QByteArray& bytes);
  // The type Next() named gave more than `limit` bytes: nothing of it is kept, and no other type of
  // its kind is asked for (they hold the same content).
  void TakeTooLarge(std::size_t limit);
  // The snapshot from what was read; types not yet read count as not offered (the owner was given up
  // on).
  TClipboardSnapshot Finish();

  // The text types of an offer (text/plain and its charsets, X11's string targets).
  static bool IsTextType(const QString& type);
  // The secret hint's type.
  static const QString& SecretHintType();

 private:
  enum class Stage { kHint, kText, kRaster, kSvg, kDone };
  void Advance();

  TClipboardSnapshot snapshot_;
  QStringList offered_;
  Stage stage_ = Stage::kHint;
  QStringList candidates_;  // what is left to try in this stage, best first
};

// A clipboard that answers every read from the current change's snapshot: what every backend is.
// SetAsText and Assign go through Write(), with the snapshot of exactly what was written.
class TSnapshotClipboard : public TClipboard {
  Q_OBJECT

 public:
  using TClipboard::TClipboard;

  bool HasFormat(TClipboardFormat format) const override;
  QStringList Formats() const override;
  QByteArray Data(const QString& mimeType) const override;
  std::string AsText() const override;
  std::string PrefixedText(std::string_view prefix) const override;
  TSharedText CapturedText(std::string_view prefix) const override;
  void SetAsText(std::string_view text) override;
  void Assign(const TBitmap& bitmap) override;
  void Assign(const TMetafile& metafile) override;
  bool IsSecret() const override { return snapshot_.secret; }
  std::string TooLargeNote(TTooLarge kind) const override;

 protected:
  // Makes snapshot the current content and announces the change.
  void Announce(TClipboardSnapshot snapshot);
  // Makes snapshot the current content without announcing a change: what the clipboard held already
  // when the program started.
  void Install(TClipboardSnapshot snapshot);
  // The current change's content.
  const TClipboardSnapshot& Snapshot() const { return snapshot_; }
  // Puts the program's own content onto the system clipboard, data handed over; the backend announces
  // exactly one change for it, with written as its snapshot.
  virtual void Write(QMimeData* data, TClipboardSnapshot written) = 0;

 private:
  TClipboardSnapshot snapshot_;
  mutable QByteArray imagePng_;  // snapshot_.image as PNG, made when first asked for
  // The prefix written into the room in front of the snapshot's text, once one was.
  mutable std::optional<std::string> frontPrefix_;
};

// The program's one clipboard object, on the system clipboard (QGuiApplication must exist).
TClipboard& Clipboard();

// Test seam: while set, Clipboard() gives clipboard (a test's own backend) instead; null restores the
// system clipboard.
void SetClipboardForTesting(TClipboard* clipboard);

}  // namespace sarvento
