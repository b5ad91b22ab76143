/*
 * Brings a window to the front and finds where its client area lies, asking the X server directly
 * when Qt runs on xcb. Both entry points take Qt's connection and the native window id, then look
 * up the root window, which receives the activation message and serves as the origin for
 * coordinates. Off xcb, each falls back to Qt's own call.
 */
#include "desktop/x11/activate.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "desktop/windowplace.h"
#include "desktop/x11/xcb.h"

namespace sarvento {

namespace {

// EWMH source indication: a request on the user's behalf (pagers, task lists, launchers).
constexpr std::uint32_t kSourceUser = 2;

// The platform handle is checked first because winId() would otherwise create a native window as a
// side effect.
xcb_window_t NativeWindow(const QWidget* window) {
  const QWindow* handle = window != nullptr ? window->windowHandle() : nullptr;
  return handle != nullptr && handle->handle() != nullptr ? static_cast<xcb_window_t>(handle->winId())
                                                          : xcb_window_t{XCB_WINDOW_NONE};
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window) {
  x11::Reply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
  return geometry ? geometry->root : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace

void RequestActivation(QWidget* window) {
  // Showing comes first: it creates the native window whose id is read below.
  window->show();
  window->raise();
  xcb_connection_t* connection = x11::QtConnection();
  const xcb_window_t native = NativeWindow(window);
  const xcb_window_t root = connection != nullptr && native != XCB_WINDOW_NONE
                                ? RootOf(connection, native)
                                : xcb_window_t{XCB_WINDOW_NONE};
  const xcb_atom_t active = root != XCB_WINDOW_NONE
                                ? x11::InternAtom(connection, QStringLiteral("_NET_ACTIVE_WINDOW"))
                                : xcb_atom_t{XCB_ATOM_NONE};
  // One test covers every earlier failure, since each step passes its NONE value on to the next.
  if (active == XCB_ATOM_NONE) {
    window->activateWindow();
    return;
  }
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = native;
  message.type = active;
  message.data.data32[0] = kSourceUser;
  message.data.data32[1] = XCB_CURRENT_TIME;
  message.data.data32[2] = XCB_WINDOW_NONE;
  // Sent to the root with the substructure masks, so it reaches the window manager, which selects
  // for them there.
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  // xcb buffers requests, so without a flush the message could wait unsent.
  xcb_flush(connection);
}

std::optional<QPoint> ClientTopLeft(const QWidget* window) {
  xcb_connection_t* connection = x11::QtConnection();
  if (connection == nullptr) {
    return window->mapToGlobal(QPoint(0, 0));
  }
  const xcb_window_t native = NativeWindow(window);
  if (native == XCB_WINDOW_NONE) {
    return std::nullopt;
  }
  const xcb_window_t root = RootOf(connection, native);
  x11::Reply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, native, root, 0, 0), nullptr));
  // A failed root lookup also ends here, because the server rejects XCB_WINDOW_NONE as a
  // destination.
  if (!place) {
    return std::nullopt;
  }
  return FromDevicePixels(QPoint(place->dst_x, place->dst_y), window);
}

}  // namespace sarvento
