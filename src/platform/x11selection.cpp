#include "platform/x11selection.h"

#include <QByteArray>
#include <QGuiApplication>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <poll.h>
#include <xcb/xcb.h>

#include "platform/sharedtext.h"

namespace sarvento {

namespace {

using Clock = std::chrono::steady_clock;

// Properties are read in pieces of this many bytes (the reply is held whole by the connection).
constexpr std::uint32_t kPieceBytes = 16u << 20;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
  XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The reader's own connection and an input-only window that receives the content. Made on first use
// and kept: a connection of its own, because Qt's event reader would take the events this one waits
// for.
struct Reader {
  xcb_connection_t* connection = nullptr;
  xcb_window_t window = XCB_WINDOW_NONE;
  xcb_atom_t clipboard = XCB_ATOM_NONE;
  xcb_atom_t property = XCB_ATOM_NONE;
  xcb_atom_t incr = XCB_ATOM_NONE;
  xcb_atom_t targets = XCB_ATOM_NONE;

  Reader() {
    const QByteArray display = qgetenv("DISPLAY");
    int screenNumber = 0;
    connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
      xcb_disconnect(connection);
      connection = nullptr;
      return;
    }
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screen.rem > 0; ++i) {
      xcb_screen_next(&screen);
    }
    window = xcb_generate_id(connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    clipboard = InternAtom(connection, "CLIPBOARD");
    property = InternAtom(connection, "SARVENTO_CLIPBOARD");
    incr = InternAtom(connection, "INCR");
    targets = InternAtom(connection, "TARGETS");
  }
  ~Reader() {
    if (connection != nullptr) {
      xcb_disconnect(connection);
    }
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Asks the owner to put the clipboard's content as `target` into the property: kRead once it is
  // there, kUnavailable when the owner refuses, kTimedOut when it does not answer in time.
  X11ClipboardRead::Status Convert(xcb_atom_t target, std::chrono::milliseconds timeout) const {
    xcb_convert_selection(connection, window, clipboard, target, property, XCB_CURRENT_TIME);
    xcb_flush(connection);
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
      XcbReply<xcb_generic_event_t> event = NextEvent(deadline);
      if (event == nullptr) {
        return Usable() ? X11ClipboardRead::kTimedOut : X11ClipboardRead::kUnavailable;
      }
      if ((event->response_type & 0x7F) == XCB_SELECTION_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
        if (notify->target != target) {
          continue;  // the late answer to an earlier request that was given up on
        }
        return notify->property != XCB_ATOM_NONE ? X11ClipboardRead::kRead : X11ClipboardRead::kUnavailable;
      }
    }
  }

  bool Usable() const { return connection != nullptr && xcb_connection_has_error(connection) == 0; }

  // The next event, waiting until deadline; null at the deadline or when the connection broke.
  XcbReply<xcb_generic_event_t> NextEvent(Clock::time_point deadline) const {
    for (;;) {
      if (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        return XcbReply<xcb_generic_event_t>(event);
      }
      if (xcb_connection_has_error(connection) != 0) {
        return nullptr;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        return nullptr;
      }
      pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left));
    }
  }

  // Appends the property's value to out (made by ReadX11Clipboard) and deletes the property. The
  // value's size in bytes, or -1 when it cannot be read.
  std::int64_t TakeProperty(std::string& out) const {
    std::int64_t total = 0;
    std::uint32_t offset = 0;  // in 32-bit units, as the request counts
    for (;;) {
      XcbReply<xcb_get_property_reply_t> reply(
          xcb_get_property_reply(connection,
                                 xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY,
                                                  offset, kPieceBytes / 4),
                                 nullptr));
      if (reply == nullptr) {
        return -1;
      }
      const auto bytes = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
      AppendGrowing(out,
                    std::string_view(static_cast<const char*>(xcb_get_property_value(reply.get())), bytes));
      total += static_cast<std::int64_t>(bytes);
      if (reply->bytes_after == 0 || bytes == 0) {
        break;
      }
      offset += static_cast<std::uint32_t>(bytes / 4);
    }
    xcb_delete_property(connection, window, property);
    xcb_flush(connection);
    return total;
  }
};

Reader* TheReader() {
  if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
    return nullptr;
  }
  static Reader reader;
  return reader.Usable() ? &reader : nullptr;
}

}  // namespace

X11ClipboardRead ReadX11Clipboard(const char* target, std::string_view prefix, int timeoutMs) {
  using Status = X11ClipboardRead::Status;
  const auto fail = [](Status status) { return X11ClipboardRead{status, {}}; };
  Reader* reader = TheReader();
  if (reader == nullptr) {
    return fail(X11ClipboardRead::kUnavailable);
  }
  xcb_connection_t* connection = reader->connection;
  const xcb_atom_t targetAtom = InternAtom(connection, target);
  if (targetAtom == XCB_ATOM_NONE) {
    return fail(X11ClipboardRead::kUnavailable);
  }
  // What an earlier read that gave up may have left behind.
  xcb_delete_property(connection, reader->window, reader->property);
  while (XcbReply<xcb_generic_event_t> stale{xcb_poll_for_event(connection)}) {
  }
  const auto timeout = std::chrono::milliseconds(timeoutMs);
  // Some owners hand their data over for any target asked for (Latin-1 bytes as UTF8_STRING, say):
  // ask only for a target that the owner lists.
  std::string targets;
  if (const Status status = reader->Convert(reader->targets, timeout); status != X11ClipboardRead::kRead) {
    return fail(status);
  }
  if (reader->TakeProperty(targets) < 0) {
    return fail(X11ClipboardRead::kUnavailable);
  }
  bool listed = false;
  for (std::size_t at = 0; at + sizeof(xcb_atom_t) <= targets.size() && !listed; at += sizeof(xcb_atom_t)) {
    xcb_atom_t atom = XCB_ATOM_NONE;
    std::memcpy(&atom, targets.data() + at, sizeof atom);
    listed = atom == targetAtom;
  }
  if (!listed) {
    return fail(X11ClipboardRead::kUnavailable);
  }
  if (const Status status = reader->Convert(targetAtom, timeout); status != X11ClipboardRead::kRead) {
    return fail(status);
  }

  XcbReply<xcb_get_property_reply_t> head(xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, reader->window, reader->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
      nullptr));
  if (head == nullptr) {
    return fail(X11ClipboardRead::kUnavailable);
  }
  if (head->type != reader->incr) {
    const std::size_t size =
        static_cast<std::size_t>(xcb_get_property_value_length(head.get())) + head->bytes_after;
    std::string out = ReservedText(prefix.size() + size);
    out.append(prefix);
    if (reader->TakeProperty(out) < 0) {
      return fail(X11ClipboardRead::kUnavailable);
    }
    return {X11ClipboardRead::kRead, std::move(out)};
  }

  // Incremental: the property's value is a lower bound of the size. Deleting the property asks for
  // each piece; an empty piece ends the transfer.
  std::size_t expected = 0;
  if (xcb_get_property_value_length(head.get()) >= 4) {
    std::uint32_t bound = 0;
    std::memcpy(&bound, xcb_get_property_value(head.get()), sizeof bound);
    expected = bound;
  }
  std::string out = ReservedText(prefix.size() + expected);
  out.append(prefix);
  xcb_delete_property(connection, reader->window, reader->property);
  xcb_flush(connection);
  for (;;) {
    XcbReply<xcb_generic_event_t> event = reader->NextEvent(Clock::now() + timeout);
    if (event == nullptr) {
      return fail(reader->Usable() ? X11ClipboardRead::kTimedOut : X11ClipboardRead::kUnavailable);
    }
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) {
      continue;
    }
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
    if (notify->window != reader->window || notify->atom != reader->property ||
        notify->state != XCB_PROPERTY_NEW_VALUE) {
      continue;
    }
    const std::int64_t piece = reader->TakeProperty(out);
    if (piece < 0) {
      return fail(X11ClipboardRead::kUnavailable);
    }
    if (piece == 0) {
      return {X11ClipboardRead::kRead, std::move(out)};
    }
  }
}

}  // namespace sarvento
