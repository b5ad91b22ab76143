// The clipboard on QClipboard: where neither data-control nor X11 serves (the offscreen platform of
// the tests; a Wayland desktop without data-control or Xwayland, where Qt sees changes only while the
// window has the focus). Qt reports each change; its content is read through Qt then, once, and that
// snapshot answers every read until the next change.
//
// On Wayland, Qt's report is a selection event, and the compositor sends one each time the window gets
// the keyboard focus (the selection it already had, offered again) and one for the program's own
// selection after it set one. Neither is a copy. An event carries nothing that tells a new copy from
// the same selection offered again, so there a report is a change only when the content differs from
// the snapshot: two copies of the same text in a row make one entry, as they would anyway whenever the
// window was inactive in between (it sees only the last of the copies made meanwhile).
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <new>
#include <optional>

#include "clipboard/clipboard.h"
#include "clipboard/clipboard_backends.h"
#include "clipboard/picture.h"

namespace sarvento {

namespace {

class QtClipboard final : public TSnapshotClipboard {
 public:
  QtClipboard(QClipboard* clipboard, QtSelectionReports reports, QObject* parent)
      : TSnapshotClipboard(parent), clipboard_(clipboard), reports_(reports) {
    // dataChanged is the clipboard mode's change only, not the selection's.
    connect(clipboard_, &QClipboard::dataChanged, this, [this] { OnChanged(); });
    // What the clipboard holds already: no change of its own, so not announced.
    Install(Read());
  }

 protected:
  void Write(QMimeData* data, TClipboardSnapshot written) override {
    // Qt reports the program's own change like any other, at once or later: that report announces it,
    // with what was written.
    written_ = std::move(written);
    own_ = data;
    owning_ = true;
    clipboard_->setMimeData(data, QClipboard::Clipboard);
  }

 private:
  void OnChanged() {
    if (written_.has_value()) {
      TClipboardSnapshot written = std::move(*written_);
      written_.reset();
      Announce(std::move(written));
      return;
    }
    if (reports_ == QtSelectionReports::kRepeated) {
      if (owning_) {
        if (!own_.isNull() && clipboard_->mimeData(QClipboard::Clipboard) == own_) {
          return;  // the program's own selection, announced when it was written
        }
        // Another program took the clipboard: Qt reports the end of the program's own selection, and
        // what it then offers to read is the offer from before, not the new selection. The new one
        // comes with a report of its own: at once while the window has the focus, else when it gets
        // it.
        owning_ = false;
        return;
      }
      TClipboardSnapshot snapshot = Read();
      if (!SameContent(snapshot, Snapshot())) {
        Announce(std::move(snapshot));
      }
      return;
    }
    Announce(Read());
  }

  static bool SameContent(const TClipboardSnapshot& a, const TClipboardSnapshot& b) {
    return a.formats == b.formats && a.text == b.text && a.data == b.data && a.secret == b.secret &&
           a.image == b.image;
  }

  TClipboardSnapshot Read() const {
    const QMimeData* data = clipboard_->mimeData(QClipboard::Clipboard);
    if (data == nullptr) {
      return {};
    }
    // Qt has read each type whole before it hands it over: past the limit, the bytes are let go at
    // once, and memory that runs out on the way counts as the same.
    const std::size_t limit = ClipboardLimit();
    TSnapshotBuilder builder(data->formats());
    while (const std::optional<QString> type = builder.Next()) {
      try {
        QByteArray bytes = data->data(*type);
        if (static_cast<std::size_t>(bytes.size()) > limit) {
          bytes = QByteArray();
          builder.TakeTooLarge(limit);
        } else {
          builder.Take(bytes);
        }
      } catch (const std::bad_alloc&) {
        builder.TakeTooLarge(limit);
      }
    }
    TClipboardSnapshot snapshot = builder.Finish();
    if (snapshot.formats.contains(QLatin1String(kQtImageMimeType))) {
      // The in-process image is kept as it is; it is encoded only if a reader asks for its bytes.
      if (data->hasImage()) {
        snapshot.image = qvariant_cast<QImage>(data->imageData());
        if (static_cast<std::size_t>(snapshot.image.sizeInBytes()) > limit) {
          snapshot.image = QImage();
          snapshot.pictureTooLarge = limit;
        }
      }
      if (snapshot.image.isNull()) {
        snapshot.formats.removeAll(QLatin1String(kQtImageMimeType));
      }
    }
    return snapshot;
  }

  QClipboard* clipboard_;
  QtSelectionReports reports_;
  std::optional<TClipboardSnapshot> written_;
  // The data of the program's last write while Qt keeps it: Qt answers with it for as long as the
  // program's selection is the clipboard's.
  QPointer<QMimeData> own_;
  bool owning_ = false;  // the program's own write is the clipboard's content, as far as Qt reported
};

}  // namespace

TSnapshotClipboard* NewQtClipboard(QClipboard* clipboard, QtSelectionReports reports, QObject* parent) {
  return new QtClipboard(clipboard, reports, parent);
}

}  // namespace sarvento
