#include "desktop/x11/taskbar.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "desktop/x11/xcb.h"

namespace sarvento {

namespace {

struct Atoms {
  xcb_atom_t state = XCB_ATOM_NONE;
  xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
  xcb_atom_t skipPager = XCB_ATOM_NONE;
  xcb_atom_t supportingWmCheck = XCB_ATOM_NONE;

  bool Complete() const {
    return state != XCB_ATOM_NONE && skipTaskbar != XCB_ATOM_NONE && skipPager != XCB_ATOM_NONE;
  }
};

const Atoms& TheAtoms(xcb_connection_t* connection) {
  // Qt's connection lasts as long as the application.
  static const Atoms atoms{
      x11::InternAtom(connection, QStringLiteral("_NET_WM_STATE")),
      x11::InternAtom(connection, QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")),
      x11::InternAtom(connection, QStringLiteral("_NET_WM_STATE_SKIP_PAGER")),
      x11::InternAtom(connection, QStringLiteral("_NET_SUPPORTING_WM_CHECK")),
  };
  return atoms;
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window) {
  x11::Reply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
  return geometry ? geometry->root : xcb_window_t{XCB_WINDOW_NONE};
}

bool IsMapped(xcb_connection_t* connection, xcb_window_t window) {
  x11::Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
  return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

bool WindowManagerRunning(xcb_connection_t* connection, xcb_window_t root, const Atoms& atoms) {
  x11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, atoms.supportingWmCheck, XCB_ATOM_WINDOW, 0, 1),
      nullptr));
  return reply && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply.get()) >= 4;
}

std::vector<xcb_atom_t> States(xcb_connection_t* connection, xcb_window_t window, const Atoms& atoms) {
  x11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, atoms.state, XCB_ATOM_ATOM, 0, 1024), nullptr));
  if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) {
    return {};
  }
  const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

bool HasBothStates(const std::vector<xcb_atom_t>& states, const Atoms& atoms) {
  return std::find(states.begin(), states.end(), atoms.skipTaskbar) != states.end() &&
         std::find(states.begin(), states.end(), atoms.skipPager) != states.end();
}

// Adds the two states to the window's _NET_WM_STATE, keeping what is there.
void AddStateProperty(xcb_connection_t* connection, xcb_window_t window, const Atoms& atoms) {
  std::vector<xcb_atom_t> states = States(connection, window, atoms);
  if (HasBothStates(states, atoms)) {
    return;
  }
  for (const xcb_atom_t wanted : {atoms.skipTaskbar, atoms.skipPager}) {
    if (std::find(states.begin(), states.end(), wanted) == states.end()) {
      states.push_back(wanted);
    }
  }
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.state, XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(states.size()), states.data());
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

// The current native window of widget; XCB_WINDOW_NONE while it has none. The QWindow knows it: the
// widget's cached id can be one that Qt has already replaced after a change of the window flags.
xcb_window_t NativeWindow(const QWidget* widget) {
  const QWindow* handle = widget->windowHandle();
  if (handle == nullptr || handle->handle() == nullptr) {
    return XCB_WINDOW_NONE;
  }
  return static_cast<xcb_window_t>(handle->winId());
}

void ApplySkipTaskbar(const QWidget* widget) {
  xcb_connection_t* connection = x11::QtConnection();
  const xcb_window_t window = connection != nullptr ? NativeWindow(widget) : xcb_window_t{XCB_WINDOW_NONE};
  if (window == XCB_WINDOW_NONE) {
    return;
  }
  const Atoms& atoms = TheAtoms(connection);
  if (!atoms.Complete()) {
    return;
  }
  if (!IsMapped(connection, window)) {
    // Before the map (EWMH): the window manager reads the property when it manages the window, and Qt
    // merges its own states into what it finds there.
    AddStateProperty(connection, window, atoms);
  } else {
    const xcb_window_t root = RootOf(connection, window);
    if (root != XCB_WINDOW_NONE && WindowManagerRunning(connection, root, atoms)) {
      RequestState(connection, window, root, atoms);
    } else {
      AddStateProperty(connection, window, atoms);  // nobody else keeps the property
    }
  }
  xcb_flush(connection);
}

// Watches the window. A window manager erases _NET_WM_STATE when a window is withdrawn, and Qt
// withdraws the window and may make a new native window when its flags change. Where the window
// manager is slower than the program, it erases the states after the program has set them again for
// the next map. So besides setting them before each map, the keeper looks at every map and every
// change of the property that X reports, and asks again for what is missing: whatever the order in
// which the window manager handles them, the last word is the keeper's.
class SkipTaskbarKeeper : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit SkipTaskbarKeeper(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
    WatchHandle();
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") {
      return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = x11::EventType(*event);
    xcb_window_t about = XCB_WINDOW_NONE;
    if (type == XCB_MAP_NOTIFY) {
      about = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
    } else if (type == XCB_PROPERTY_NOTIFY) {
      const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
      xcb_connection_t* connection = x11::QtConnection();
      if (connection != nullptr && notify->atom == TheAtoms(connection).state) {
        about = notify->window;
      }
    }
    if (about != XCB_WINDOW_NONE && about == NativeWindow(window_)) {
      // Not from inside the filter: Qt is still handling the event. A few such events in a row ask
      // once.
      if (!pending_) {
        pending_ = true;
        QMetaObject::invokeMethod(this, &SkipTaskbarKeeper::Recheck, Qt::QueuedConnection);
      }
    }
    return false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_) {
      switch (event->type()) {
        case QEvent::Show:
          // Sent before the native window is mapped. But when the stay-on-top hint changed, Qt
          // makes a new native window inside the show itself and maps it at once; the map is seen
          // by the native filter.
          WatchHandle();
          ApplySkipTaskbar(window_);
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
  void Recheck() {
    pending_ = false;
    xcb_connection_t* connection = x11::QtConnection();
    const xcb_window_t window = connection != nullptr ? NativeWindow(window_) : xcb_window_t{XCB_WINDOW_NONE};
    if (window == XCB_WINDOW_NONE || !TheAtoms(connection).Complete()) {
      return;
    }
    if (!HasBothStates(States(connection, window, TheAtoms(connection)), TheAtoms(connection))) {
      ApplySkipTaskbar(window_);
    }
  }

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
  bool pending_ = false;
};

}  // namespace

void SetSkipTaskbar(QWidget* window) {
  if (window == nullptr || x11::QtConnection() == nullptr) {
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
