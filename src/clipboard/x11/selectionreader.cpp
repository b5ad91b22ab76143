#include "clipboard/x11/selectionreader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "clipboard/picture.h"
#include "core/allocator.h"
#include "desktop/x11/xcb.h"

namespace sarvento::x11 {

namespace {

// A property is read in pieces: the connection holds each reply whole, in a block of its own beside
// the one the bytes are copied to, so a piece is kept small against the whole transfer (a sixty-fourth
// of it), and below the size from which the allocator gives each block fresh pages of its own
// (kLargeBlockBytes): the pieces of a large transfer then come one after another into the same warm
// memory, where each reply of a megabyte was a new mapping whose every page faulted in. Below 64 KiB a
// piece costs more in round trips to the server than its reply saves: a 1 MiB text read in 16 KiB
// pieces took a fifth longer to show.
constexpr std::size_t kLeastPieceBytes = std::size_t{64} << 10;
constexpr std::size_t kMostPieceBytes = kLargeBlockBytes / 2;
constexpr std::size_t kPiecesPerTransfer = 64;
// Requests on their way at once: the server sends the next pieces while the one before is copied.
constexpr std::size_t kPiecesInFlight = 4;

// The size of a piece (in 32-bit units, as the requests count) for a transfer of `expected` bytes.
std::uint32_t PieceUnits(std::size_t expected) {
  const std::size_t bytes = std::clamp(expected / kPiecesPerTransfer, kLeastPieceBytes, kMostPieceBytes);
  return static_cast<std::uint32_t>(bytes / 4);
}

// Targets of the selection protocol itself, not content; and Qt's in-process image type, which has no
// bytes of its own.
bool IsContentTarget(const QString& name) {
  static const char* const kProtocol[] = {"TARGETS", "MULTIPLE",         "TIMESTAMP",       "SAVE_TARGETS",
                                          "DELETE",  "INSERT_SELECTION", "INSERT_PROPERTY", kQtImageMimeType};
  for (const char* protocol : kProtocol) {
    if (name == QLatin1String(protocol)) {
      return false;
    }
  }
  return !name.isEmpty();
}

}  // namespace

TSelectionReader::TSelectionReader(xcb_connection_t* connection, xcb_window_t root,
                                   const SelectionAtoms& atoms, xcb_timestamp_t time,
                                   QHash<xcb_atom_t, QString>& names, std::size_t limit)
    : connection_(connection),
      window_(xcb_generate_id(connection)),
      atoms_(atoms),
      time_(time),
      names_(names),
      limit_(limit) {
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  // Some owners hand their data over for any target asked for (Latin-1 bytes as UTF8_STRING, say):
  // only the targets that the owner lists are asked for.
  Ask(atoms_.targets);
}

TSelectionReader::~TSelectionReader() {
  xcb_destroy_window(connection_, window_);
  xcb_flush(connection_);
}

void TSelectionReader::Ask(xcb_atom_t target) {
  asked_ = target;
  incr_ = false;
  expected_ = 0;
  // Small pages, as for a pipe: with four requests in flight the pieces come as fast as the server
  // copies them, and where a fresh huge page is made slowly the reader waits for every one.
  incoming_ = TBoundedBuffer<QByteArray>(limit_, kTextFrontRoom, TPageSize::kSmall);
  xcb_convert_selection(connection_, window_, atoms_.selection, target, atoms_.property, time_);
  xcb_flush(connection_);
}

void TSelectionReader::AskNext() {
  while (const std::optional<QString> next = builder_->Next()) {
    const xcb_atom_t target = offered_.value(*next, XCB_ATOM_NONE);
    if (target != XCB_ATOM_NONE) {
      Ask(target);
      return;
    }
    builder_->Take({});
  }
  snapshot_ = builder_->Finish();
}

bool TSelectionReader::Handle(const xcb_generic_event_t& event) {
  if (Done()) {
    return false;
  }
  switch (EventType(event)) {
    case XCB_SELECTION_NOTIFY: {
      const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
      if (notify.requestor != window_ || notify.selection != atoms_.selection || notify.target != asked_ ||
          incr_) {
        return false;
      }
      if (notify.property == XCB_ATOM_NONE) {
        Received({});  // refused
        return true;
      }
      Reply<xcb_get_property_reply_t> head(xcb_get_property_reply(
          connection_,
          xcb_get_property(connection_, 0, window_, atoms_.property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
          nullptr));
      if (head == nullptr) {
        Received({});
        return true;
      }
      if (head->type == atoms_.incr) {
        // Incremental: the value is a lower bound of the size, room for which is made at once. An
        // owner that says it has more than the limit is taken at its word. Deleting the property asks
        // for each piece; an empty piece ends the transfer.
        std::uint32_t bound = 0;
        if (xcb_get_property_value_length(head.get()) >= 4) {
          std::memcpy(&bound, xcb_get_property_value(head.get()), sizeof bound);
        }
        incr_ = true;
        if (bound <= limit_) {
          incoming_.Expect(bound);
          expected_ = bound;
        }
        if (bound > limit_ || incoming_.Failed()) {
          TooLarge();
          return true;
        }
        xcb_delete_property(connection_, window_, atoms_.property);
        xcb_flush(connection_);
        return true;
      }
      const std::size_t size =
          static_cast<std::size_t>(xcb_get_property_value_length(head.get())) + head->bytes_after;
      if (size > limit_) {
        // Left with the server, never fetched.
        xcb_delete_property(connection_, window_, atoms_.property);
        xcb_flush(connection_);
        TooLarge();
        return true;
      }
      incoming_.Expect(size);
      expected_ = size;
      bool empty = false;
      if (!TakeProperty(incoming_, empty)) {
        incoming_.Failed() ? TooLarge() : Received({});
        return true;
      }
      Received(incoming_.Take());
      return true;
    }
    case XCB_PROPERTY_NOTIFY: {
      const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
      if (!incr_ || notify.window != window_ || notify.atom != atoms_.property ||
          notify.state != XCB_PROPERTY_NEW_VALUE) {
        return false;
      }
      bool empty = false;
      if (!TakeProperty(incoming_, empty)) {
        incoming_.Failed() ? TooLarge() : Received({});
      } else if (empty) {
        Received(incoming_.Take());
      }
      return true;
    }
    default:
      return false;
  }
}

void TSelectionReader::GiveUp() {
  if (Done()) {
    return;
  }
  // Nothing more is asked of an owner that let a request time out.
  snapshot_ = builder_.has_value() ? builder_->Finish() : TClipboardSnapshot{};
}

void TSelectionReader::GiveUpTooLarge() {
  if (!Done()) {
    TooLarge();
  }
}

void TSelectionReader::TooLarge() {
  // The owner is asked nothing more: a property left undeleted stops its transfer, and the reader's
  // window goes with the reader.
  incr_ = false;
  incoming_ = TBoundedBuffer<QByteArray>(limit_);
  if (!builder_.has_value()) {
    snapshot_ = TClipboardSnapshot{};  // a list of targets this long is no list
    return;
  }
  builder_->TakeTooLarge(limit_);
  snapshot_ = builder_->Finish();
}

bool TSelectionReader::TakeProperty(TBoundedBuffer<QByteArray>& into, bool& empty) {
  const std::size_t before = into.Size();
  // Requests sent and not yet answered, oldest first, with where each starts (in 32-bit units, as the
  // requests count); `next` is where the next one starts.
  struct Asked {
    xcb_get_property_cookie_t cookie;
    std::uint32_t offset;
  };
  std::array<Asked, kPiecesInFlight> asked{};
  std::size_t first = 0;
  std::size_t count = 0;
  std::uint32_t next = 0;
  std::uint32_t piece = PieceUnits(std::max(expected_, before));
  const auto ask = [&] {
    asked[(first + count) % kPiecesInFlight] = {
        xcb_get_property(connection_, 0, window_, atoms_.property, XCB_GET_PROPERTY_TYPE_ANY, next, piece),
        next};
    ++count;
    next += piece;
  };
  ask();
  bool read = true;
  for (bool sized = false;;) {
    const Asked answered = asked[first];
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, answered.cookie, nullptr));
    first = (first + 1) % kPiecesInFlight;
    --count;
    if (reply == nullptr) {
      read = false;
      break;
    }
    const auto bytes = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    const std::uint64_t end = std::uint64_t{4} * answered.offset + bytes + reply->bytes_after;
    if (!sized) {
      // The first answer gives the value's whole length: room for all of it is made at once, and the
      // pieces are sized against the transfer as now known (an owner sending pieces of unknown total
      // gives a length per piece only).
      sized = true;
      piece = PieceUnits(std::max<std::size_t>(expected_, before + end));
      if (end > 0) {
        std::size_t room = 0;
        into.Room(static_cast<std::size_t>(end), room);
      }
    }
    // The pieces after this one are asked for before it is copied.
    while (count < kPiecesInFlight && std::uint64_t{4} * next < end) {
      ask();
    }
    // Straight from the reply into the block that keeps the bytes.
    if (!into.Append(static_cast<const char*>(xcb_get_property_value(reply.get())), bytes)) {
      read = false;
      break;
    }
    if (reply->bytes_after == 0 || bytes == 0) {
      break;
    }
  }
  // Answers still owed are dropped as they come, unread.
  for (; count > 0; --count, first = (first + 1) % kPiecesInFlight) {
    xcb_discard_reply(connection_, asked[first].cookie.sequence);
  }
  if (!read) {
    return false;
  }
  empty = into.Size() == before;
  xcb_delete_property(connection_, window_, atoms_.property);
  xcb_flush(connection_);
  return true;
}

void TSelectionReader::Received(const QByteArray& bytes) {
  incr_ = false;
  if (!builder_.has_value()) {
    builder_.emplace(TargetNames(bytes));
  } else {
    builder_->Take(bytes);
  }
  AskNext();
}

QStringList TSelectionReader::TargetNames(const QByteArray& atoms) {
  std::vector<xcb_atom_t> targets(static_cast<std::size_t>(atoms.size()) / sizeof(xcb_atom_t));
  if (!targets.empty()) {  // an owner may list no targets at all
    std::memcpy(targets.data(), atoms.constData(), targets.size() * sizeof(xcb_atom_t));
  }
  // The names not known yet, asked for all at once: one round trip to the server.
  std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> asked;
  for (const xcb_atom_t atom : targets) {
    if (atom != XCB_ATOM_NONE && !names_.contains(atom)) {
      asked.emplace_back(atom, xcb_get_atom_name(connection_, atom));
    }
  }
  for (const auto& [atom, cookie] : asked) {
    Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(connection_, cookie, nullptr));
    names_.insert(atom, reply == nullptr ? QString()
                                         : QString::fromUtf8(xcb_get_atom_name_name(reply.get()),
                                                             xcb_get_atom_name_name_length(reply.get())));
  }
  QStringList names;
  for (const xcb_atom_t atom : targets) {
    const QString name = names_.value(atom);
    if (IsContentTarget(name) && !offered_.contains(name)) {
      offered_.insert(name, atom);
      names << name;
    }
  }
  return names;
}

}  // namespace sarvento::x11
