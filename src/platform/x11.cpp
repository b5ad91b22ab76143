#include "platform/x11.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace sarvento {

namespace {

xcb_connection_t* X11Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    return nullptr;
  }
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

struct Atoms {
  xcb_atom_t state = XCB_ATOM_NONE;
  xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
  xcb_atom_t skipPager = XCB_ATOM_NONE;
  xcb_atom_t supportingWmCheck = XCB_ATOM_NONE;
};

const Atoms& TheAtoms(xcb_connection_t* connection) {
  // The application has one X connection for its whole life.
  static const Atoms atoms{Atom(connection, "_NET_WM_STATE"), Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                           Atom(connection, "_NET_WM_STATE_SKIP_PAGER"),
                           Atom(connection, "_NET_SUPPORTING_WM_CHECK")};
  return atoms;
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window) {
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
  return geometry ? geometry->root : xcb_window_t{XCB_WINDOW_NONE};
}

bool IsMapped(xcb_connection_t* connection, xcb_window_t window) {
  std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
      &std::free);
  return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

bool WindowManagerRunning(xcb_connection_t* connection, xcb_window_t root, const Atoms& atoms) {
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(
          connection, xcb_get_property(connection, 0, root, atoms.supportingWmCheck, XCB_ATOM_WINDOW, 0, 1),
          nullptr),
      &std::free);
  return reply && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply.get()) >= 4;
}

// Adds the two states to the window's _NET_WM_STATE, keeping what is there.
void AddStateProperty(xcb_connection_t* connection, xcb_window_t window, const Atoms& atoms) {
  std::vector<xcb_atom_t> states;
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(
          connection, xcb_get_property(connection, 0, window, atoms.state, XCB_ATOM_ATOM, 0, 1024), nullptr),
      &std::free);
  if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    states.assign(values, values + xcb_get_property_value_length(reply.get()) / 4);
  }
  bool changed = false;
  for (const xcb_atom_t wanted : {atoms.skipTaskbar, atoms.skipPager}) {
    if (std::find(states.begin(), states.end(), wanted) == states.end()) {
      states.push_back(wanted);
      changed = true;
    }
  }
  if (changed) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
  }
}

// Asks the window manager to add the two states to a mapped window (EWMH: a client message to the
// root window; the window manager owns the property of a mapped window).
void RequestState(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root, const Atoms& atoms) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = atoms.state;
  message.data.data32[0] = 1;  // _NET_WM_STATE_ADD
  message.data.data32[1] = atoms.skipTaskbar;
  message.data.data32[2] = atoms.skipPager;
  message.data.data32[3] = 1;  // a normal application
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
}

void ApplySkipTaskbar(const QWidget* widget) {
  xcb_connection_t* connection = X11Connection();
  // The QWindow knows the current native window; the widget's cached id can be one that Qt has
  // already replaced after a change of the window flags.
  const QWindow* handle = widget->windowHandle();
  if (connection == nullptr || handle == nullptr || handle->handle() == nullptr) {
    return;
  }
  const auto window = static_cast<xcb_window_t>(handle->winId());
  const Atoms& atoms = TheAtoms(connection);
  if (atoms.state == XCB_ATOM_NONE || atoms.skipTaskbar == XCB_ATOM_NONE ||
      atoms.skipPager == XCB_ATOM_NONE) {
    return;
  }
  const xcb_window_t root = RootOf(connection, window);
  if (!IsMapped(connection, window)) {
    // Before the map: the window manager reads the property when it manages the window, and Qt
    // merges its own states into what it finds there.
    AddStateProperty(connection, window, atoms);
  } else {
    RequestState(connection, window, root, atoms);
    if (root == XCB_WINDOW_NONE || !WindowManagerRunning(connection, root, atoms)) {
      AddStateProperty(connection, window, atoms);  // nobody else keeps the property
    }
  }
  xcb_flush(connection);
}

// Watches the window: a window manager drops _NET_WM_STATE when a window is withdrawn, and Qt makes a
// new native window when the window's flags change; the states go back on before each map.
class SkipTaskbarKeeper : public QObject {
 public:
  explicit SkipTaskbarKeeper(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
    WatchHandle();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_) {
      switch (event->type()) {
        case QEvent::Show:
          // Sent before the native window is mapped. But when the stay-on-top hint changed, Qt
          // makes a new native window inside the show itself and maps it at once, with no event in
          // between; so once the show is done, the states go on again (on a mapped window through
          // the window manager).
          WatchHandle();
          ApplySkipTaskbar(window_);
          QMetaObject::invokeMethod(
              this, [this] { ApplySkipTaskbar(window_); }, Qt::QueuedConnection);
          break;
        case QEvent::WinIdChange:
          WatchHandle();
          ApplySkipTaskbar(window_);
          break;
        default:
          break;
      }
    } else if (watched == handle_ && event->type() == QEvent::PlatformSurface &&
               static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                   QPlatformSurfaceEvent::SurfaceCreated) {
      // A new native window, not mapped yet.
      ApplySkipTaskbar(window_);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void WatchHandle() {
    QWindow* handle = window_->windowHandle();
    if (handle == handle_) {
      return;
    }
    if (handle_ != nullptr) {
      handle_->removeEventFilter(this);
    }
    handle_ = handle;
    if (handle_ != nullptr) {
      handle_->installEventFilter(this);
    }
  }

  QWidget* window_;
  QPointer<QWindow> handle_;
};

}  // namespace

void SetSkipTaskbar(QWidget* window) {
  if (window == nullptr || X11Connection() == nullptr) {
    return;
  }
  // The keeper has no meta-object of its own, so findChild cannot tell it from other children: a
  // property on the window marks that it has one.
  constexpr const char* kKept = "sarventoSkipTaskbarKept";
  if (!window->property(kKept).toBool()) {
    new SkipTaskbarKeeper(window);
    window->setProperty(kKept, true);
  }
  ApplySkipTaskbar(window);
}

}  // namespace sarvento
