/*
 * Looks up atoms by name and borrows the X connection that Qt owns, so callers must not close it.
 */
#include "desktop/x11/xcb.h"

#include <QGuiApplication>

namespace sarvento::x11 {

xcb_atom_t InternAtom(xcb_connection_t* connection, const QString& name) {
  const QByteArray bytes = name.toUtf8();
  // The 0 is only_if_exists, so an unknown name is created; the length counts UTF-8 bytes, not
  // characters.
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(bytes.size()), bytes.constData()),
      nullptr));
  return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_connection_t* QtConnection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    return nullptr;
  }
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

}  // namespace sarvento::x11
