// Small helpers for xcb connections (the program's own and Qt's): replies owned and freed, atoms by name.
#pragma once

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace sarvento::x11 {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
// A reply or event from xcb, which the caller must free.
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The atom of name, made when it does not exist yet; XCB_ATOM_NONE when the connection broke.
xcb_atom_t InternAtom(xcb_connection_t* connection, const QString& name);

// The X connection of Qt's own windows; nullptr when the program does not run on xcb.
xcb_connection_t* QtConnection();

// The event's type without the bit that marks events sent by another client.
inline std::uint8_t EventType(const xcb_generic_event_t& event) {
  return event.response_type & 0x7F;
}

}  // namespace sarvento::x11
