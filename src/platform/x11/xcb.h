// Small helpers for the program's own xcb connections: replies owned and freed, atoms by name.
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

// The event's type without the bit that marks events sent by another client.
inline std::uint8_t EventType(const xcb_generic_event_t& event) {
  return event.response_type & 0x7F;
}

}  // namespace sarvento::x11
