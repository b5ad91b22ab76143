// The clipboard on the Wayland data-control protocols (wayland/datacontrol.h): a connection of its
// own that follows every selection while other windows have the focus, whether the window runs on
// xcb or on wayland. Each selection's content is read through pipes as the event loop turns
// (TSnapshotBuilder decides what), and announced once it is in hand; a newer selection drops the read
// in progress, and an owner that does not finish in time is given up on.
//
// The program's own writes are offered through the same connection and announced at once with what
// was written; the compositor's announcement of them (they carry the connection's marker type) is
// never read back. The protocol gives a selection no identity beyond its offer object, which is new
// for every announcement: a selection whose content equals the current one is taken as the same
// selection announced again and adds no change.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>

#include "clipboard/clipboard.h"
#include "clipboard/clipboard_backends.h"
#include "clipboard/clipboard_wayland.h"
#include "clipboard/picture.h"
#include "desktop/trace.h"

#if defined(SARVENTO_WAYLAND)
#include "clipboard/wayland/datacontrol.h"
#endif

namespace sarvento {

QList<QPair<QString, QByteArray>> DataControlOffer(const QMimeData& data) {
  QList<QPair<QString, QByteArray>> offer;
  bool textDone = false;
  for (const QString& type : data.formats()) {
    if (TSnapshotBuilder::IsTextType(type)) {
      if (textDone) {
        continue;
      }
      textDone = true;
      // The program writes its text as UTF-8 under every text type; X11's STRING is Latin-1.
      const QByteArray utf8 = data.data(type);
      const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; });
      for (const char* name : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT"}) {
        offer.append({QString::fromLatin1(name), utf8});
      }
      offer.append({QStringLiteral("STRING"), ascii ? utf8 : QString::fromUtf8(utf8).toLatin1()});
      continue;
    }
    if (type == QLatin1String(kQtImageMimeType)) {
      continue;  // Qt's in-process image; the picture goes as its encoded types
    }
    const QByteArray bytes = data.data(type);
    if (!bytes.isEmpty()) {
      offer.append({type, bytes});
    }
  }
  return offer;
}

#if defined(SARVENTO_WAYLAND)

namespace {

using namespace std::chrono_literals;

// How long an owner may take to hand over one type (and the whole snapshot at start-up).
constexpr auto kTimeout = 5s;
// How long the start waits for the compositor's first answers.
constexpr auto kConnectTimeout = 2s;
// How long the start waits for the content the clipboard already holds before the window is shown; a
// read that takes longer is made again as the event loop turns, and announced like a change.
constexpr auto kStartWait = 50ms;

class WaylandClipboard final : public TSnapshotClipboard {
 public:
  WaylandClipboard(std::unique_ptr<wayland::DataControl> control, QObject* parent)
      : TSnapshotClipboard(parent), control_(std::move(control)) {
    control_->setParent(this);
    using wayland::DataControl;
    connect(control_.get(), &DataControl::SelectionOffered, this,
            [this](quint64 id, const QStringList& types, bool ours) { OnSelection(id, types, ours); });
    connect(control_.get(), &DataControl::ReadFinished, this,
            [this](quint64 id, const QString&, const QByteArray& bytes) { OnRead(id, bytes, false); });
    connect(control_.get(), &DataControl::ReadFailed, this,
            [this](quint64 id, const QString&, DataControl::ReadError error) {
              OnRead(id, {}, error == DataControl::ReadError::TooLarge);
            });
    connect(control_.get(), &DataControl::ConnectionLost, this, [] {
      std::fprintf(stderr,
                   "Sarvento: the compositor closed the clipboard connection; "
                   "clipboard changes are no longer followed.\n");
    });

    // What the clipboard holds already is no change of its own: it is installed, not announced. The
    // start-up capture that follows reads it, so it is read here, but only briefly: the window's first
    // paint waits for it. The selection events that the waits below dispatch are that content, not
    // changes.
    starting_ = true;
    control_->WaitForRoundtrip(kConnectTimeout);
    const quint64 id = control_->SelectionId();
    std::optional<TSnapshotBuilder> late;  // the content is slower than the wait
    bool lateReadGoesOn = false;
    if (id != 0 && !control_->SelectionIsOurs()) {
      control_->SetReadLimit(ClipboardLimit());
      TSnapshotBuilder builder(control_->SelectionMimeTypes());
      const auto deadline = std::chrono::steady_clock::now() + kStartWait;
      while (const std::optional<QString> type = builder.Next()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
          late.emplace(std::move(builder));
          break;
        }
        bool tooLarge = false;
        try {
          const QByteArray bytes = control_->ReadNow(id, *type, left, &tooLarge, &lateReadGoesOn);
          if (lateReadGoesOn) {
            late.emplace(std::move(builder));
            break;
          }
          tooLarge ? builder.TakeTooLarge(control_->ReadLimit()) : builder.Take(bytes);
        } catch (const std::bad_alloc&) {
          builder.TakeTooLarge(control_->ReadLimit());
        }
      }
      if (!late) {
        Install(builder.Finish());
      }
    }
    starting_ = false;
    handled_ = id;
    if (control_->SelectionId() != id) {
      // A copy made while the start-up read was under way.
      OnSelection(control_->SelectionId(), control_->SelectionMimeTypes(), control_->SelectionIsOurs());
    } else if (late) {
      // The rest is read as the event loop turns, and announced like a change; a read the owner had not
      // finished goes on where it was, so the owner is asked once, as for any change.
      builder_ = std::move(late);
      if (!lateReadGoesOn) {
        ReadNext();
      }
    }
  }

 protected:
  void Write(QMimeData* data, TClipboardSnapshot written) override {
    const std::unique_ptr<QMimeData> owned(data);
    builder_.reset();  // superseded by the program's own content
    finished_.reset();
    control_->SetSelection(DataControlOffer(*owned));
    Announce(std::move(written));
  }

 private:
  void OnSelection(quint64 id, const QStringList& types, bool ours) {
    if (starting_) {
      return;
    }
    builder_.reset();  // a newer selection drops the one being read, or not yet announced
    finished_.reset();
    handled_ = id;
    if (ours) {
      return;  // announced when it was written, with exactly what was written
    }
    if (types.isEmpty()) {
      if (!Snapshot().formats.isEmpty()) {
        Announce({});  // the owner went away, and its content with it
      }
      return;
    }
    SARVENTO_TRACE_EVENT("selection-offered", static_cast<std::int64_t>(id));
    control_->SetReadLimit(ClipboardLimit());
    builder_.emplace(types);
    ReadNext();
  }

  void ReadNext() {
    while (builder_.has_value()) {
      const std::optional<QString> type = builder_->Next();
      if (!type) {
        // Every selection event is a new selection: the compositor does not repeat one on a focus
        // change, so a second copy of the same text is a change of its own, as on X11.
        finished_ = builder_->Finish();
        builder_.reset();
        // Announced once the read that gave the last bytes has returned: until then it holds them too,
        // and the capture that the announcement starts would copy the whole text instead of taking
        // the block it was read into.
        QTimer::singleShot(0, this, [this, id = handled_] {
          if (finished_.has_value() && id == handled_) {
            TClipboardSnapshot snapshot = std::move(*finished_);
            finished_.reset();
            Announce(std::move(snapshot));
          }
        });
        return;
      }
      if (control_->Read(handled_, *type)) {
        return;  // OnRead follows
      }
      builder_->Take({});  // no longer offered
    }
  }

  void OnRead(quint64 id, const QByteArray& bytes, bool tooLarge) {
    if (!builder_.has_value() || id != handled_) {
      return;
    }
    SARVENTO_TRACE_EVENT("selection-read", bytes.size());
    // Memory that runs out on the way counts as content past the limit; it never ends the program.
    try {
      tooLarge ? builder_->TakeTooLarge(control_->ReadLimit()) : builder_->Take(bytes);
    } catch (const std::bad_alloc&) {
      builder_->TakeTooLarge(control_->ReadLimit());
    }
    ReadNext();
  }

  std::unique_ptr<wayland::DataControl> control_;
  std::optional<TSnapshotBuilder> builder_;
  std::optional<TClipboardSnapshot> finished_;  // read in full, announced as the event loop turns
  quint64 handled_ = 0;                         // the selection being read or last read
  bool starting_ = false;  // the constructor reads the content the clipboard already holds
};

}  // namespace

TSnapshotClipboard* NewWaylandClipboard(QObject* parent) {
  // Only for a window on the desktop: the offscreen platform of the tests keeps Qt's clipboard, even
  // when a Wayland session is around.
  const QString platform = QGuiApplication::platformName();
  if (platform != QLatin1String("xcb") && platform != QLatin1String("wayland")) {
    return nullptr;
  }
  auto control = std::make_unique<wayland::DataControl>(kTimeout);
  if (!control->IsConnected() || !control->WaitForReady(kConnectTimeout) ||
      control->Protocol() == wayland::DataControlProtocol::None) {
    return nullptr;
  }
  return new WaylandClipboard(std::move(control), parent);
}

#else

TSnapshotClipboard* NewWaylandClipboard(QObject*) {
  return nullptr;
}

#endif

}  // namespace sarvento
