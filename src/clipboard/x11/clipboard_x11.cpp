// The clipboard on X11, over a connection of the program's own. XFixes reports every change of the
// CLIPBOARD's owner; the change's content is then read from that owner as the event loop turns
// (TSelectionReader), and only announced once it is in hand. A newer change drops the read in
// progress; an owner that lets a request go unanswered for kTimeout is given up on. The program's own
// writes go through QClipboard, whose X11 backend serves them to others; they are announced at once,
// with what was written.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <memory>
#include <new>

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "clipboard/clipboard.h"
#include "clipboard/clipboard_backends.h"
#include "clipboard/x11/selectionreader.h"
#include "desktop/x11/xcb.h"

namespace sarvento {

namespace {

using namespace std::chrono_literals;

// How long an owner may leave a request unanswered (or an incremental transfer without a piece).
constexpr auto kTimeout = 5s;
// How long the reading of one change may take in all: an owner that keeps sending small pieces is cut
// off too.
constexpr auto kDeadline = 30s;
// The longest the connection's events are handled in one go before the event loop gets a turn.
constexpr auto kTurn = 8ms;
// How long the start waits for the content the clipboard already holds before the window is shown; a
// read that takes longer goes on as the event loop turns, and is announced like a change.
constexpr auto kStartWait = 50ms;

class X11Clipboard final : public TSnapshotClipboard {
 public:
  X11Clipboard(QClipboard* clipboard, xcb_connection_t* connection, xcb_window_t root,
               std::uint8_t firstEvent, QObject* parent)
      : TSnapshotClipboard(parent),
        clipboard_(clipboard),
        connection_(connection),
        root_(root),
        selectionNotify_(static_cast<std::uint8_t>(firstEvent + XCB_XFIXES_SELECTION_NOTIFY)),
        notifier_(xcb_get_file_descriptor(connection), QSocketNotifier::Read) {
    atoms_.selection = x11::InternAtom(connection_, QStringLiteral("CLIPBOARD"));
    atoms_.property = x11::InternAtom(connection_, QStringLiteral("SARVENTO_SELECTION"));
    atoms_.targets = x11::InternAtom(connection_, QStringLiteral("TARGETS"));
    atoms_.incr = x11::InternAtom(connection_, QStringLiteral("INCR"));
    xcb_xfixes_select_selection_input(connection_, root_, atoms_.selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(connection_);
    timer_.setSingleShot(true);
    timer_.setInterval(kTimeout);
    const auto giveUp = [this] {
      if (reader_ != nullptr) {
        reader_->GiveUp();
        Finish();
      }
    };
    connect(&timer_, &QTimer::timeout, this, giveUp);
    deadline_.setSingleShot(true);
    deadline_.setInterval(kDeadline);
    connect(&deadline_, &QTimer::timeout, this, giveUp);
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { ProcessEvents(); });
    resume_.setSingleShot(true);
    resume_.setInterval(0);
    connect(&resume_, &QTimer::timeout, this, [this] { ProcessEvents(); });
    // What the clipboard holds already is no change of its own, so it is not announced; the start-up
    // capture that follows reads it, so it is waited for here, but only briefly: the window's first
    // paint waits for it. Content that takes longer is read on, and announced once in hand.
    StartRead(XCB_CURRENT_TIME, /*announce=*/false);
    const auto deadline = std::chrono::steady_clock::now() + kStartWait;
    bool queued = false;
    while (reader_ != nullptr && !announce_) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count();
      if (xcb_connection_has_error(connection_) != 0) {
        reader_->GiveUp();
        Finish();
        break;
      }
      if (left <= 0) {
        announce_ = true;  // what is left of the read comes through the event loop
        break;
      }
      if (!queued) {
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
      }
      queued = ProcessEvents();
    }
  }

  bool ReadInProgress() const override { return reader_ != nullptr && announce_; }

  ~X11Clipboard() override {
    reader_.reset();
    notifier_.setEnabled(false);
    xcb_disconnect(connection_);
  }

 protected:
  void Write(QMimeData* data, TClipboardSnapshot written) override {
    reader_.reset();  // superseded
    timer_.stop();
    deadline_.stop();
    clipboard_->setMimeData(data, QClipboard::Clipboard);
    // Qt has made its window the owner by now (it checks the owner before it returns). Once the server
    // answers this connection, every owner change up to this one has been reported to it: those are
    // superseded by the program's own content, which needs no reading.
    x11::Reply<xcb_get_selection_owner_reply_t>(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atoms_.selection), nullptr));
    while (x11::Reply<xcb_generic_event_t> event{xcb_poll_for_queued_event(connection_)}) {
    }
    Announce(std::move(written));
    ProcessEvents();  // what came after it
  }

 private:
  // Handles the connection's events for one turn of the event loop; true when some are left for the
  // next turn. An owner that answers fast keeps the queue full for a whole large transfer: the turn
  // ends after kTurn, so the window keeps answering meanwhile.
  bool ProcessEvents() {
    const auto end = std::chrono::steady_clock::now() + kTurn;
    while (x11::Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
      if (std::chrono::steady_clock::now() >= end) {
        // The queue is the connection's own: its socket may have nothing more to say, so the rest is
        // taken up from a timer.
        Dispatch(*event);
        resume_.start();
        return true;
      }
      Dispatch(*event);
    }
    if (xcb_connection_has_error(connection_) != 0) {
      notifier_.setEnabled(false);  // the display is gone; the program ends with it
    }
    return false;
  }

  void Dispatch(const xcb_generic_event_t& event) {
    if (x11::EventType(event) == selectionNotify_) {
      const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
      if (notify.selection == atoms_.selection) {
        OwnerChanged(notify.owner, notify.selection_timestamp);
      }
    } else if (reader_ != nullptr && Handle(event)) {
      if (reader_->Done()) {
        Finish();
      } else {
        timer_.start();  // the owner answers: a new wait for its next answer
      }
    }
  }

  // Hands the event to the reader. Memory that runs out while it takes an owner's bytes ends that read
  // as one past the limit, not the program.
  bool Handle(const xcb_generic_event_t& event) {
    try {
      return reader_->Handle(event);
    } catch (const std::bad_alloc&) {
      reader_->GiveUpTooLarge();
      return true;
    }
  }

  void OwnerChanged(xcb_window_t owner, xcb_timestamp_t time) {
    reader_.reset();  // a newer change drops the one being read
    timer_.stop();
    deadline_.stop();
    if (owner == XCB_WINDOW_NONE) {
      Announce({});  // the owner went away, and its content with it
      return;
    }
    StartRead(time, /*announce=*/true);
  }

  void StartRead(xcb_timestamp_t time, bool announce) {
    announce_ = announce;
    reader_ =
        std::make_unique<x11::TSelectionReader>(connection_, root_, atoms_, time, names_, ClipboardLimit());
    timer_.start();
    deadline_.start();
  }

  void Finish() {
    timer_.stop();
    deadline_.stop();
    TClipboardSnapshot snapshot = reader_->Take();
    reader_.reset();
    if (announce_) {
      Announce(std::move(snapshot));
    } else {
      Install(std::move(snapshot));
    }
  }

  QClipboard* clipboard_;
  xcb_connection_t* connection_;
  xcb_window_t root_;
  std::uint8_t selectionNotify_;
  x11::SelectionAtoms atoms_;
  QHash<xcb_atom_t, QString> names_;
  QSocketNotifier notifier_;
  QTimer timer_;     // the wait for the owner's next answer
  QTimer deadline_;  // the wait for the whole change
  QTimer resume_;    // takes up the events left in the queue at the end of a turn
  std::unique_ptr<x11::TSelectionReader> reader_;
  bool announce_ = true;
};

}  // namespace

TSnapshotClipboard* NewX11Clipboard(QClipboard* clipboard, QObject* parent) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    return nullptr;
  }
  const QByteArray display = qgetenv("DISPLAY");
  int screenNumber = 0;
  xcb_connection_t* connection =
      xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
  x11::Reply<xcb_xfixes_query_version_reply_t> version(
      xfixes != nullptr && xfixes->present != 0
          ? xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr)
          : nullptr);
  if (version == nullptr) {
    xcb_disconnect(connection);
    return nullptr;
  }
  xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber && screen.rem > 0; ++i) {
    xcb_screen_next(&screen);
  }
  return new X11Clipboard(clipboard, connection, screen.data->root, xfixes->first_event, parent);
}

}  // namespace sarvento
