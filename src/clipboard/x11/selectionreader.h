// Reads one change of an X11 selection from its owner without waiting for it: the offered types
// (TARGETS), then what a snapshot needs (TSnapshotBuilder), one conversion at a time, the incremental
// protocol (INCR) included. It is driven by the events of the connection handed to Handle(); the
// caller bounds the wait and gives up with GiveUp().
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstddef>
#include <optional>

#include <xcb/xcb.h>

#include "clipboard/clipboard.h"
#include "core/boundedbuffer.h"

namespace sarvento::x11 {

struct SelectionAtoms {
  xcb_atom_t selection = XCB_ATOM_NONE;  // CLIPBOARD
  xcb_atom_t property = XCB_ATOM_NONE;   // where owners put the content
  xcb_atom_t targets = XCB_ATOM_NONE;
  xcb_atom_t incr = XCB_ATOM_NONE;
};

class TSelectionReader {
 public:
  // Reads the selection as owned at time (the owner's own timestamp of the change), through a window
  // of its own on root: the late answers to a reader given up on never reach the next one. names
  // caches atom names across reads (the server never forgets an atom). No type's content is taken
  // beyond limit bytes: past it, the read ends there, and nothing of that type is kept.
  TSelectionReader(xcb_connection_t* connection, xcb_window_t root, const SelectionAtoms& atoms,
                   xcb_timestamp_t time, QHash<xcb_atom_t, QString>& names, std::size_t limit);
  ~TSelectionReader();
  TSelectionReader(const TSelectionReader&) = delete;
  TSelectionReader& operator=(const TSelectionReader&) = delete;

  // Takes one event of the connection; true when it was this read's (the owner answered).
  bool Handle(const xcb_generic_event_t& event);
  // Stops asking: what was not read yet counts as not offered.
  void GiveUp();
  // Stops asking because the type being read could not be held (no memory left): it counts as past
  // the limit.
  void GiveUpTooLarge();
  bool Done() const { return snapshot_.has_value(); }
  // The snapshot, once Done().
  TClipboardSnapshot Take() { return std::move(*snapshot_); }

 private:
  void Ask(xcb_atom_t target);
  // The type being read passed the limit: the read ends, with what the types before it gave.
  void TooLarge();
  void AskNext();
  // Appends the property's value to into, and deletes the property once read; false when it cannot
  // be read or passes into's limit. empty tells whether the value was empty.
  bool TakeProperty(TBoundedBuffer<QByteArray>& into, bool& empty);
  void Received(const QByteArray& bytes);
  QStringList TargetNames(const QByteArray& atoms);

  xcb_connection_t* connection_;
  xcb_window_t window_;
  SelectionAtoms atoms_;
  xcb_timestamp_t time_;
  QHash<xcb_atom_t, QString>& names_;
  QHash<QString, xcb_atom_t> offered_;  // the owner's targets by name
  xcb_atom_t asked_ = XCB_ATOM_NONE;
  std::size_t limit_;
  bool incr_ = false;
  std::size_t expected_ = 0;  // the size the owner gave for the type being read (0: none)
  TBoundedBuffer<QByteArray> incoming_{0};
  std::optional<TSnapshotBuilder> builder_;
  std::optional<TClipboardSnapshot> snapshot_;
};

}  // namespace sarvento::x11
