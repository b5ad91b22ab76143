#include "desktop/x11/frame.h"

#include <QWidget>
#include <QWindow>

#include "desktop/x11/xcb.h"

namespace sarvento {

std::optional<QPoint> X11OuterTopLeft(const QWidget* window) {
  xcb_connection_t* connection = x11::QtConnection();
  const QWindow* handle = window != nullptr ? window->windowHandle() : nullptr;
  if (connection == nullptr || handle == nullptr || handle->handle() == nullptr) {
    return std::nullopt;
  }
  // Qt's own idea of the place comes from the configure events it has seen, and a window manager that
  // reparents the window late leaves it at the window's place inside the frame: ask the server.
  auto outer = static_cast<xcb_window_t>(handle->winId());
  x11::Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, outer), nullptr));
  if (!attributes || attributes->map_state == XCB_MAP_STATE_UNMAPPED) {
    return std::nullopt;
  }
  // Up to the window's ancestor that is a child of the root: the frame, or the window itself.
  for (;;) {
    x11::Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, outer), nullptr));
    if (!tree) {
      return std::nullopt;
    }
    if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) {
      break;
    }
    outer = tree->parent;
  }
  x11::Reply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, outer), nullptr));
  if (!geometry) {
    return std::nullopt;
  }
  return QPoint(geometry->x, geometry->y);
}

}  // namespace sarvento
