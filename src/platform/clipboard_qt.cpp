// The clipboard on QClipboard: where neither data-control nor X11 serves (the offscreen platform of
// the tests; a Wayland desktop without data-control or Xwayland, where Qt sees changes only while the
// window has the focus). Qt reports each change; its content is read through Qt then, once, and that
// snapshot answers every read until the next change.
#include <QClipboard>
#include <QMimeData>
#include <optional>

#include "platform/clipboard.h"
#include "platform/clipboard_backends.h"
#include "platform/picture.h"

namespace sarvento {

namespace {

class QtClipboard final : public TSnapshotClipboard {
 public:
  QtClipboard(QClipboard* clipboard, QObject* parent) : TSnapshotClipboard(parent), clipboard_(clipboard) {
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
    Announce(Read());
  }

  TClipboardSnapshot Read() const {
    const QMimeData* data = clipboard_->mimeData(QClipboard::Clipboard);
    if (data == nullptr) {
      return {};
    }
    TSnapshotBuilder builder(data->formats());
    while (const std::optional<QString> type = builder.Next()) {
      builder.Take(data->data(*type));
    }
    TClipboardSnapshot snapshot = builder.Finish();
    if (snapshot.formats.contains(QLatin1String(kQtImageMimeType))) {
      // The in-process image is kept as it is; it is encoded only if a reader asks for its bytes.
      if (data->hasImage()) {
        snapshot.image = qvariant_cast<QImage>(data->imageData());
      }
      if (snapshot.image.isNull()) {
        snapshot.formats.removeAll(QLatin1String(kQtImageMimeType));
      }
    }
    return snapshot;
  }

  QClipboard* clipboard_;
  std::optional<TClipboardSnapshot> written_;
};

}  // namespace

TSnapshotClipboard* NewQtClipboard(QClipboard* clipboard, QObject* parent) {
  return new QtClipboard(clipboard, parent);
}

}  // namespace sarvento
