/*
 * Interns an atom with one blocking round trip; the length sent is 16 bits wide and counts UTF-8
 * bytes, not QString's units.
 */
#include "platform/x11/xcb.h"

namespace sarvento::x11 {

xcb_atom_t InternAtom(xcb_connection_t* connection, const QString& name) {
  const QByteArray bytes = name.toUtf8();
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(bytes.size()), bytes.constData()),
      nullptr));
  return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace sarvento::x11
