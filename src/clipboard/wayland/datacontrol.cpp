#include "clipboard/wayland/datacontrol.h"

#include <wayland-client.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace sarvento::wayland {
namespace {

// The two protocols are the same on the wire but for the interface names, so one client drives both
// through the interface tables of the one bound.
struct Interfaces {
  const wl_interface* manager;
  const wl_interface* device;
  const wl_interface* source;
  const wl_interface* offer;
};
constexpr Interfaces kExt{&ext_data_control_manager_v1_interface, &ext_data_control_device_v1_interface,
                          &ext_data_control_source_v1_interface, &ext_data_control_offer_v1_interface};
constexpr Interfaces kWlr{&zwlr_data_control_manager_v1_interface, &zwlr_data_control_device_v1_interface,
                          &zwlr_data_control_source_v1_interface, &zwlr_data_control_offer_v1_interface};

// Requests go out by number through wl_proxy_marshal_flags. The wlr numbers serve both protocols,
// and the assertion below stops the build should the two ever differ.
constexpr std::uint32_t kCreateDataSource = ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE;
constexpr std::uint32_t kGetDataDevice = ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE;
constexpr std::uint32_t kManagerDestroy = ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY;
constexpr std::uint32_t kSetSelection = ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION;
constexpr std::uint32_t kDeviceDestroy = ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY;
constexpr std::uint32_t kSourceOffer = ZWLR_DATA_CONTROL_SOURCE_V1_OFFER;
constexpr std::uint32_t kSourceDestroy = ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY;
constexpr std::uint32_t kOfferReceive = ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE;
constexpr std::uint32_t kOfferDestroy = ZWLR_DATA_CONTROL_OFFER_V1_DESTROY;
static_assert(kCreateDataSource == EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE &&
              kGetDataDevice == EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE &&
              kManagerDestroy == EXT_DATA_CONTROL_MANAGER_V1_DESTROY &&
              kSetSelection == EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION &&
              kDeviceDestroy == EXT_DATA_CONTROL_DEVICE_V1_DESTROY &&
              kSourceOffer == EXT_DATA_CONTROL_SOURCE_V1_OFFER &&
              kSourceDestroy == EXT_DATA_CONTROL_SOURCE_V1_DESTROY &&
              kOfferReceive == EXT_DATA_CONTROL_OFFER_V1_RECEIVE &&
              kOfferDestroy == EXT_DATA_CONTROL_OFFER_V1_DESTROY);

// Event handlers in the order of each interface's events; objects arrive as their proxies.
struct DeviceListener {
  // libwayland calls these by position, so the order of the members must follow the event numbers
  // of the protocol. The names play no part.
  void (*dataOffer)(void* data, wl_proxy* device, wl_proxy* offer);
  void (*selection)(void* data, wl_proxy* device, wl_proxy* offer);
  void (*finished)(void* data, wl_proxy* device);
  void (*primarySelection)(void* data, wl_proxy* device, wl_proxy* offer);
};
struct SourceListener {
  void (*send)(void* data, wl_proxy* source, const char* mimeType, int32_t fd);
  void (*cancelled)(void* data, wl_proxy* source);
};
struct OfferListener {
  void (*offer)(void* data, wl_proxy* offer, const char* mimeType);
};
// The listeners are cast to a plain table of function pointers when added. Equal sizes mean an
// equal number of events in both protocols, so no event can index past the end of a table.
static_assert(sizeof(DeviceListener) == sizeof(zwlr_data_control_device_v1_listener) &&
              sizeof(DeviceListener) == sizeof(ext_data_control_device_v1_listener) &&
              sizeof(SourceListener) == sizeof(zwlr_data_control_source_v1_listener) &&
              sizeof(SourceListener) == sizeof(ext_data_control_source_v1_listener) &&
              sizeof(OfferListener) == sizeof(zwlr_data_control_offer_v1_listener) &&
              sizeof(OfferListener) == sizeof(ext_data_control_offer_v1_listener));

void Destroy(wl_proxy* proxy, std::uint32_t opcode) {
  if (proxy != nullptr) {
    // The flag frees the proxy in the same call that queues its destructor request, so the pointer
    // must not be used afterwards.
    wl_proxy_marshal_flags(proxy, opcode, nullptr, wl_proxy_get_version(proxy), WL_MARSHAL_FLAG_DESTROY);
  }
}

void CloseFd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    // Marks the descriptor as closed. FinishWrite closes it early and the destructor of Transfer
    // comes here again; without the -1 that second close could hit an unrelated file that got the
    // same number.
    fd = -1;
  }
}

// A writer whose reader went away gets EPIPE, not a signal that ends the program.
void IgnoreSigpipe() {
  static const bool once = [] {
    struct sigaction current {};
    // Replaces only the default action: a handler the program installed for itself stays in place.
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      std::signal(SIGPIPE, SIG_IGN);
    }
    return true;
  }();
  (void)once;
}

// A larger pipe means fewer wake-ups for a large transfer; the default size still works.
void WidenPipe(int fd) {
#ifdef F_SETPIPE_SZ
  (void)fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#else
  (void)fd;
#endif
}

struct Offer {
  wl_proxy* proxy = nullptr;
  QStringList mimeTypes;
  // Owning the proxy here means that dropping an offer, from the announced map or as the replaced
  // selection, also tells the compositor that it is done with.
  ~Offer() { Destroy(proxy, kOfferDestroy); }
};

// One transfer in either direction through a non-blocking pipe end, given up after a deadline.
struct Transfer : QObject {
  int fd = -1;
  QSocketNotifier* notifier = nullptr;
  QTimer timer;
  ~Transfer() override {
    // The notifier goes before the descriptor it watches, so that it never watches a closed or
    // reused number.
    delete notifier;
    CloseFd(fd);
  }
};

// A pipe hands its bytes over as fast as the kernel copies them, so the reader waits for every fault of
// fresh room: in small pages, as fast as a page can be made on any machine.
constexpr TPageSize kPipePages = TPageSize::kSmall;

struct PendingRead : Transfer {
  explicit PendingRead(std::size_t limit) : bytes(limit, kTextFrontRoom, kPipePages) {}
  quint64 selection = 0;
  QString mimeType;
  TBoundedBuffer<QByteArray> bytes;
};

struct PendingWrite : Transfer {
  QByteArray bytes;
  // Bytes already accepted by the pipe, from 0 to bytes.size(). The next write starts at this
  // offset.
  qsizetype written = 0;
};

struct Source {
  // The way back from a listener, which receives only the Source, to the Private that handles the
  // event.
  DataControl::Private* owner = nullptr;
  wl_proxy* proxy = nullptr;
  std::vector<QPair<QByteArray, QByteArray>> formats;  // MIME type, bytes
  ~Source() { Destroy(proxy, kSourceDestroy); }
};

}  // namespace

struct DataControl::Private {
  DataControl* q;
  // The time allowed for a whole transfer, in both directions: the timer starts once and progress
  // does not restart it.
  std::chrono::milliseconds readTimeout;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_callback* initialSync = nullptr;
  wl_proxy* seat = nullptr;
  // Null until Bind finds both a data-control manager and a seat. Bind sets manager, seat, device
  // and interfaces together.
  wl_proxy* manager = nullptr;
  wl_proxy* device = nullptr;
  const Interfaces* interfaces = nullptr;
  std::vector<AdvertisedGlobal> globals;
  QSocketNotifier* readable = nullptr;
  QSocketNotifier* writable = nullptr;
  // Set once by Lose and never cleared. From then on Dispatch and Flush do nothing and IsConnected
  // is false.
  bool lost = false;

  // Offers announced by data_offer and not yet named by a selection event.
  std::unordered_map<wl_proxy*, std::unique_ptr<Offer>> announced;
  std::unique_ptr<Offer> selection;
  bool selectionIsOurs = false;
  // The MIME type every source of ours offers besides the data, so that the compositor's announcement
  // of our own selection is told from another client's whatever the order of events.
  QByteArray ownerMarker;
  // More than one can be alive: a replaced source stays here until the compositor cancels it,
  // since it may still be asked for data.
  std::vector<std::unique_ptr<Source>> sources;
  std::vector<std::unique_ptr<PendingRead>> reads;
  std::vector<std::unique_ptr<PendingWrite>> writes;

  static const wl_registry_listener kRegistryListener;
  static const wl_callback_listener kSyncListener;
  static const DeviceListener kDeviceListener;
  static const SourceListener kSourceListener;
  static const OfferListener kOfferListener;

  // The order matters. Everything that sends a destroy request or holds a proxy goes while the
  // display is still open, and the notifiers go before the disconnect closes their socket. The
  // flush sends out the last requests.
  ~Private() {
    reads.clear();
    writes.clear();
    sources.clear();
    announced.clear();
    selection.reset();
    delete readable;
    delete writable;
    Destroy(device, kDeviceDestroy);
    Destroy(manager, kManagerDestroy);
    if (seat != nullptr) {
      wl_proxy_destroy(seat);
    }
    if (initialSync != nullptr) {
      wl_callback_destroy(initialSync);
    }
    if (registry != nullptr) {
      wl_registry_destroy(registry);
    }
    if (display != nullptr) {
      wl_display_flush(display);
      wl_display_disconnect(display);
    }
  }

  // Reads what the compositor sent and runs the handlers. libwayland reads without blocking.
  void Dispatch() {
    if (lost) {
      return;
    }
    // A successful prepare_read must be followed by read_events, which is why nothing stands
    // between the two.
    if (wl_display_prepare_read(display) == 0) {
      if (wl_display_read_events(display) == -1) {
        Lose();
        return;
      }
    }
    // prepare_read refuses while events wait in the queue; they are dispatched here either way.
    if (wl_display_dispatch_pending(display) == -1) {
      Lose();
      return;
    }
    Flush();
  }

  // Sends the requests made so far. A full socket is retried when it can take more.
  void Flush() {
    if (lost) {
      return;
    }
    if (wl_display_flush(display) == -1) {
      // EAGAIN means that the socket is full, not broken. The rest stays in libwayland's buffer,
      // and the write notifier calls Flush again when there is room.
      if (errno == EAGAIN) {
        writable->setEnabled(true);
        return;
      }
      Lose();
      return;
    }
    // Switched off once all is sent: an idle socket is nearly always writable, so the notifier
    // would otherwise fire without end.
    writable->setEnabled(false);
  }

  // The single way into the lost state, for socket errors as well as for a finished device. The
  // flag is set first, so a second call while the signals run returns at once and ConnectionLost
  // is emitted only once.
  void Lose() {
    if (lost) {
      return;
    }
    lost = true;
    readable->setEnabled(false);
    writable->setEnabled(false);
    CancelReads(ReadError::Failed);
    emit q->ConnectionLost();
  }

  // Fails every read in flight. The reads leave the list before anyone hears of it.
  void CancelReads(ReadError error) {
    std::vector<std::unique_ptr<PendingRead>> cancelled;
    // A slot on ReadFailed may start a new read. It lands in the now empty list, so this loop is
    // not disturbed and the new read is not failed with the old ones. The old pipes close when the
    // local list goes away.
    cancelled.swap(reads);
    for (const auto& read : cancelled) {
      emit q->ReadFailed(read->selection, read->mimeType, error);
    }
  }

  void Bind() {
    // Called again for each global that appears after the start, but binding happens at most once.
    if (manager != nullptr) {
      return;
    }
    const GlobalToBind control = ChooseDataControl(globals);
    const GlobalToBind seatGlobal = ChooseSeat(globals);
    // A name of 0 stands for no seat. With either part absent nothing is bound, and a later global
    // brings another try.
    if (control.protocol != DataControlProtocol::None && seatGlobal.name != 0) {
      interfaces = control.protocol == DataControlProtocol::Ext ? &kExt : &kWlr;
      manager = static_cast<wl_proxy*>(
          wl_registry_bind(registry, control.name, interfaces->manager, control.version));
      seat = static_cast<wl_proxy*>(
          wl_registry_bind(registry, seatGlobal.name, &wl_seat_interface, seatGlobal.version));
      // The device takes the manager's version, and objects made from it inherit theirs in turn.
      // The listener is added before the flush, so its first events find their handlers.
      device = wl_proxy_marshal_flags(manager, kGetDataDevice, interfaces->device,
                                      wl_proxy_get_version(manager), 0, nullptr, seat);
      wl_proxy_add_listener(
          device, reinterpret_cast<void (**)(void)>(const_cast<DeviceListener*>(&kDeviceListener)), this);
      q->protocol_ = control.protocol;
    }
    Flush();
  }

  bool OffersMarker(const Offer& offer) const {
    return offer.mimeTypes.contains(QString::fromLatin1(ownerMarker));
  }

  // Makes the named offer the current selection; a null offer means that the clipboard is empty,
  // which counts as a change too. By this time the offer's MIME types have arrived, so the marker
  // can be looked for.
  void OnSelection(wl_proxy* offerProxy) {
    std::unique_ptr<Offer> offer;
    if (offerProxy != nullptr) {
      const auto found = announced.find(offerProxy);
      if (found != announced.end()) {
        offer = std::move(found->second);
        announced.erase(found);
      } else {
        offer = std::make_unique<Offer>();
        offer->proxy = offerProxy;
      }
    }
    // Destroys the previous offer, and with it the right to read from it.
    selection = std::move(offer);
    selectionIsOurs = selection != nullptr && OffersMarker(*selection);
    // The id moves on before any signal, so a slot that hears of a superseded read already sees
    // the new selection, and a Read with the old id is refused. ReadFailed for the old reads comes
    // before SelectionOffered.
    ++q->selectionId_;
    CancelReads(ReadError::Superseded);
    emit q->SelectionOffered(q->selectionId_, q->SelectionMimeTypes(), selectionIsOurs);
  }

  // Asks the owner for the selection as `mimeType` through a new pipe, whose reading end the read
  // holds. Null when no pipe can be made.
  std::unique_ptr<PendingRead> OpenRead(quint64 id, const QString& mimeType) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == -1) {
      return nullptr;
    }
    WidenPipe(fds[0]);
    // libwayland duplicates the descriptor into the request, so our write end closes at once and the
    // reader sees the end of the data when the owner closes its copy.
    wl_proxy_marshal_flags(selection->proxy, kOfferReceive, nullptr, wl_proxy_get_version(selection->proxy),
                           0, mimeType.toUtf8().constData(), fds[1]);
    ::close(fds[1]);
    Flush();
    auto read = std::make_unique<PendingRead>(q->readLimit_);
    read->fd = fds[0];
    read->selection = id;
    read->mimeType = mimeType;
    return read;
  }

  // The read goes on as the event loop turns, until the owner ends it or the deadline.
  void Watch(std::unique_ptr<PendingRead> read) {
    PendingRead* raw = read.get();
    raw->notifier = new QSocketNotifier(raw->fd, QSocketNotifier::Read);
    QObject::connect(raw->notifier, &QSocketNotifier::activated, raw, [this, raw] { Drain(raw); });
    raw->timer.setSingleShot(true);
    QObject::connect(&raw->timer, &QTimer::timeout, raw,
                     [this, raw] { FinishRead(raw, ReadError::TimedOut); });
    raw->timer.start(readTimeout);
    reads.push_back(std::move(read));
  }

  void StartRead(quint64 id, const QString& mimeType) {
    std::unique_ptr<PendingRead> read = OpenRead(id, mimeType);
    if (read == nullptr) {
      // Reported from the event loop, as every outcome of a read is.
      QTimer::singleShot(0, q, [this, id, mimeType] { emit q->ReadFailed(id, mimeType, ReadError::Failed); });
      return;
    }
    Watch(std::move(read));
  }

  // kWaiting: the pipe is empty for now; kMore: `most` bytes were taken, and more may be there.
  enum class Poured { kWaiting, kMore, kEnded, kTooLarge, kFailed };

  // Bounded per wake-up, so that a fast owner cannot hold the event loop, nor the start-up its wait.
  static constexpr std::size_t kPerWakeUp = std::size_t{2} << 20;

  // Takes what the pipe holds, at most `most` bytes, straight into the read's free room: the data is
  // copied once, by the kernel.
  static Poured Pour(PendingRead& read, std::size_t most) {
    // Asked for in pieces of the pipe's size at least; the room grows by doubling.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    for (std::size_t taken = 0; taken < most;) {
      std::size_t room = 0;
      char* into = read.bytes.Room(kPiece, room);
      if (into == nullptr) {
        return Poured::kTooLarge;  // past the limit, or no memory left for it
      }
      const ssize_t got = ::read(read.fd, into, std::min(room, most - taken));
      if (got > 0) {
        if (!read.bytes.Commit(static_cast<std::size_t>(got))) {
          return Poured::kTooLarge;
        }
        taken += static_cast<std::size_t>(got);
        continue;
      }
      if (got == 0) {
        return Poured::kEnded;
      }
      if (errno == EINTR) {
        continue;
      }
      return errno == EAGAIN || errno == EWOULDBLOCK ? Poured::kWaiting : Poured::kFailed;
    }
    return Poured::kMore;
  }

  void Drain(PendingRead* read) {
    switch (Pour(*read, kPerWakeUp)) {
      case Poured::kWaiting:
      case Poured::kMore:
        return;
      case Poured::kEnded:
        FinishRead(read, std::nullopt);
        return;
      case Poured::kTooLarge:
        FinishRead(read, ReadError::TooLarge);
        return;
      case Poured::kFailed:
        FinishRead(read, ReadError::Failed);
        return;
    }
  }

  // Ends a read with its data, or with an error when one is given. It is looked up by address and
  // taken off the list first, so each read reports at most once.
  void FinishRead(PendingRead* read, std::optional<ReadError> error) {
    const auto found =
        std::find_if(reads.begin(), reads.end(),
                     [read](const std::unique_ptr<PendingRead>& r) { return r.get() == read; });
    if (found == reads.end()) {
      return;
    }
    std::unique_ptr<PendingRead> done = std::move(*found);
    reads.erase(found);
    // Deletion waits for the event loop, so both sources of further calls are silenced now.
    done->notifier->setEnabled(false);
    done->timer.stop();
    const quint64 id = done->selection;
    const QString mimeType = done->mimeType;
    // The room beyond the bytes goes back: a snapshot keeps the text a long time.
    QByteArray bytes = error ? QByteArray() : done->bytes.Take();
    // Deleted later: this runs from the read's own notifier or timer.
    done.release()->deleteLater();
    if (error) {
      emit q->ReadFailed(id, mimeType, *error);
    } else {
      emit q->ReadFinished(id, mimeType, bytes);
    }
  }

  // Serves one request for our data. The descriptor belongs to this method from the start: it is
  // closed here on refusal, or handed to the PendingWrite, which closes it at the end.
  void OnSend(Source* source, const char* mimeType, int fd) {
    const auto format = std::find_if(source->formats.begin(), source->formats.end(),
                                     [mimeType](const auto& f) { return f.first == mimeType; });
    if (format == source->formats.end() || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == -1) {
      ::close(fd);
      return;
    }
    IgnoreSigpipe();
    auto write = std::make_unique<PendingWrite>();
    PendingWrite* raw = write.get();
    raw->fd = fd;
    // Shares the source's bytes by reference count, so nothing is copied and the write outlives
    // the source if that is cancelled midway.
    raw->bytes = format->second;
    raw->notifier = new QSocketNotifier(fd, QSocketNotifier::Write);
    QObject::connect(raw->notifier, &QSocketNotifier::activated, raw, [this, raw] { Pour(raw); });
    raw->timer.setSingleShot(true);
    // A reader that stops reading is given up, as a reader gives up an owner that stops writing.
    QObject::connect(&raw->timer, &QTimer::timeout, raw, [this, raw] { FinishWrite(raw); });
    raw->timer.start(readTimeout);
    writes.push_back(std::move(write));
  }

  void Pour(PendingWrite* write) {
    // At most 16 writes of up to 1 MiB, so 16 MiB in one wake-up; after that the event loop gets
    // its turn and the notifier calls again.
    for (int round = 0; round < 16; ++round) {
      const qsizetype left = write->bytes.size() - write->written;
      // Also the path for a format without bytes, such as the owner marker: nothing is written and
      // the reader sees the end of the data at once.
      if (left == 0) {
        FinishWrite(write);
        return;
      }
      const ssize_t put = ::write(write->fd, write->bytes.constData() + write->written,
                                  static_cast<size_t>(std::min<qsizetype>(left, 1 << 20)));
      if (put > 0) {
        // A pipe may take only part. Of 10 bytes with 4 accepted, written becomes 4 and the next
        // round offers the 6 from there.
        write->written += put;
        continue;
      }
      if (put == -1 && errno == EINTR) {
        continue;
      }
      if (put == -1 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return;
      }
      FinishWrite(write);  // the reader went away
      return;
    }
  }

  void FinishWrite(PendingWrite* write) {
    const auto found =
        std::find_if(writes.begin(), writes.end(),
                     [write](const std::unique_ptr<PendingWrite>& w) { return w.get() == write; });
    if (found == writes.end()) {
      return;
    }
    std::unique_ptr<PendingWrite> done = std::move(*found);
    writes.erase(found);
    done->notifier->setEnabled(false);
    done->timer.stop();
    // Closed now, not with the delayed deletion, because the close is what tells the reader that
    // the data is complete.
    CloseFd(done->fd);
    done.release()->deleteLater();
  }

  // The compositor no longer needs this source, usually because another selection replaced it.
  // Erasing it destroys its proxy, so source must not be used after the erase.
  void OnCancelled(Source* source) {
    const auto found = std::find_if(sources.begin(), sources.end(),
                                    [source](const std::unique_ptr<Source>& s) { return s.get() == source; });
    if (found != sources.end()) {
      sources.erase(found);  // writes in flight keep their own copy of the bytes
    }
    Flush();
  }
};

const wl_registry_listener DataControl::Private::kRegistryListener = {
    [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
      auto* d = static_cast<Private*>(data);
      // Before the first sync is answered, globals are only collected, so that Bind does not
      // settle for the first manager announced.
      d->globals.push_back({name, interface, version});
      // A seat or manager that comes after the start is taken up when it comes.
      if (d->q->ready_) {
        d->Bind();
      }
    },
    [](void* data, wl_registry*, std::uint32_t name) {
      auto* d = static_cast<Private*>(data);
      // Only the list of candidates shrinks; objects already bound are left alone.
      std::erase_if(d->globals, [name](const AdvertisedGlobal& global) { return global.name == name; });
    },
};

const wl_callback_listener DataControl::Private::kSyncListener = {
    [](void* data, wl_callback* callback, std::uint32_t) {
      auto* d = static_cast<Private*>(data);
      wl_callback_destroy(callback);
      d->initialSync = nullptr;
      // Bind runs before ready_ is set and Ready is emitted, so a slot finds the protocol chosen.
      // Ready(false) means that no usable pair of manager and seat was there.
      d->Bind();
      d->q->ready_ = true;
      emit d->q->Ready(d->q->protocol_ != DataControlProtocol::None);
    },
};

const DeviceListener DataControl::Private::kDeviceListener = {
    [](void* data, wl_proxy*, wl_proxy* offerProxy) {
      auto* d = static_cast<Private*>(data);
      auto offer = std::make_unique<Offer>();
      offer->proxy = offerProxy;
      // The listener must be in place before this handler returns, since the offer's MIME types
      // come as its next events. It is given the address of the heap object, which stays the same
      // as ownership moves to the map and later to selection.
      wl_proxy_add_listener(offerProxy,
                            reinterpret_cast<void (**)(void)>(const_cast<OfferListener*>(&kOfferListener)),
                            offer.get());
      d->announced[offerProxy] = std::move(offer);
    },
    [](void* data, wl_proxy*, wl_proxy* offerProxy) { static_cast<Private*>(data)->OnSelection(offerProxy); },
    [](void* data, wl_proxy*) {
      auto* d = static_cast<Private*>(data);
      Destroy(d->device, kDeviceDestroy);
      // Cleared so that the destructor does not destroy it a second time and SetSelection refuses.
      // The rest then proceeds as for a broken connection.
      d->device = nullptr;
      d->Lose();
    },
    // The primary selection is not followed; its offers are dropped as they come.
    [](void* data, wl_proxy*, wl_proxy* offerProxy) {
      if (offerProxy != nullptr) {
        static_cast<Private*>(data)->announced.erase(offerProxy);
      }
    },
};

const SourceListener DataControl::Private::kSourceListener = {
    [](void* data, wl_proxy*, const char* mimeType, int32_t fd) {
      auto* source = static_cast<Source*>(data);
      source->owner->OnSend(source, mimeType, fd);
    },
    [](void* data, wl_proxy*) {
      auto* source = static_cast<Source*>(data);
      source->owner->OnCancelled(source);
    },
};

const OfferListener DataControl::Private::kOfferListener = {
    [](void* data, wl_proxy*, const char* mimeType) {
      static_cast<Offer*>(data)->mimeTypes.append(QString::fromUtf8(mimeType));
    },
};

DataControl::DataControl(std::chrono::milliseconds readTimeout, QObject* parent)
    : QObject(parent), d_(std::make_unique<Private>()) {
  d_->q = this;
  d_->readTimeout = readTimeout;
  // The random 64-bit number, written in hexadecimal, tells this object's selections from those of
  // another running copy of the program.
  d_->ownerMarker = QByteArray("application/x-sarvento-owner;id=") +
                    QByteArray::number(QRandomGenerator::system()->generate64(), 16);
  // libwayland would fall back to "wayland-0"; outside a Wayland session that may be someone else's.
  if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_SOCKET")) {
    // Leaves display null: IsConnected stays false, Ready is never emitted, and the public methods
    // return failure or nothing.
    return;
  }
  d_->display = wl_display_connect(nullptr);
  if (d_->display == nullptr) {
    return;
  }
  const int fd = wl_display_get_fd(d_->display);
  d_->readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(d_->readable, &QSocketNotifier::activated, this, [this] { d_->Dispatch(); });
  d_->writable = new QSocketNotifier(fd, QSocketNotifier::Write, this);
  // Off until a flush finds the socket full.
  d_->writable->setEnabled(false);
  connect(d_->writable, &QSocketNotifier::activated, this, [this] { d_->Flush(); });

  d_->registry = wl_display_get_registry(d_->display);
  wl_registry_add_listener(d_->registry, &Private::kRegistryListener, d_.get());
  // Every global is announced before this answer, so the choice of protocol is made on all of them.
  d_->initialSync = wl_display_sync(d_->display);
  wl_callback_add_listener(d_->initialSync, &Private::kSyncListener, d_.get());
  d_->Flush();
}

DataControl::~DataControl() = default;

bool DataControl::IsConnected() const {
  return d_->display != nullptr && !d_->lost;
}

bool DataControl::WaitForReady(std::chrono::milliseconds timeout) {
  return WaitUntil([this] { return ready_; }, timeout);
}

// Runs the connection by hand until done() holds, the connection is lost or time runs out. Signals
// are emitted from within this call, but Qt timers and pipe notifiers do not run, so a Read in
// flight makes no progress here.
bool DataControl::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (IsConnected() && !done()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Whole milliseconds only: with 0.6 ms left the count is 0 and the wait ends.
    if (left.count() <= 0) {
      break;
    }
    pollfd watched{wl_display_get_fd(d_->display), POLLIN, 0};
    // Requests must be out before sleeping, or the poll could wait for an answer to a question
    // never sent.
    d_->Flush();
    if (poll(&watched, 1, static_cast<int>(left.count())) > 0) {
      d_->Dispatch();
    }
  }
  // Asked once more, since the last dispatch may have met the condition just as the connection or
  // the time ended.
  return done();
}

// The compositor answers in order, so on true it has handled every request made before this call,
// and the events it sent before the answer have been dispatched.
bool DataControl::WaitForRoundtrip(std::chrono::milliseconds timeout) {
  if (!IsConnected()) {
    return false;
  }
  bool answered = false;
  static const wl_callback_listener kListener = {
      [](void* data, wl_callback* callback, std::uint32_t) {
        *static_cast<bool*>(data) = true;
        wl_callback_destroy(callback);
      },
  };
  wl_callback* callback = wl_display_sync(d_->display);
  wl_callback_add_listener(callback, &kListener, &answered);
  // The callback holds the address of a local variable, so it must not outlive this call: the
  // listener destroys it when answered, the branch below when not.
  if (!WaitUntil([&answered] { return answered; }, timeout)) {
    // An answer that comes later is dropped with the destroyed callback.
    wl_callback_destroy(callback);
  }
  return answered;
}

QByteArray DataControl::ReadNow(quint64 selectionId, const QString& mimeType,
                                std::chrono::milliseconds timeout, bool* tooLarge, bool* goesOn) {
  if (tooLarge != nullptr) {
    *tooLarge = false;
  }
  if (goesOn != nullptr) {
    *goesOn = false;
  }
  if (!IsConnected() || selectionId != selectionId_ || d_->selection == nullptr ||
      !SelectionMimeTypes().contains(mimeType)) {
    return {};
  }
  std::unique_ptr<PendingRead> read = d_->OpenRead(selectionId, mimeType);
  if (read == nullptr) {
    return {};
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const Private::Poured poured = Private::Pour(*read, Private::kPerWakeUp);
    if (poured == Private::Poured::kEnded) {
      return read->bytes.Take();
    }
    if (poured == Private::Poured::kTooLarge || poured == Private::Poured::kFailed) {
      if (tooLarge != nullptr) {
        *tooLarge = poured == Private::Poured::kTooLarge;
      }
      return {};
    }
    // Checked also while the owner keeps the pipe full: one that never stops does not hold the start.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      break;
    }
    if (poured == Private::Poured::kWaiting) {
      pollfd watched{read->fd, POLLIN, 0};
      (void)poll(&watched, 1, static_cast<int>(left.count()));
    }
  }
  if (goesOn != nullptr) {
    *goesOn = true;
    d_->Watch(std::move(read));
  }
  return {};
}

QStringList DataControl::SelectionMimeTypes() const {
  if (d_->selection == nullptr) {
    return {};
  }
  QStringList types = d_->selection->mimeTypes;
  // The marker is a private sign, not a format, so callers never see it.
  types.removeAll(QString::fromLatin1(d_->ownerMarker));
  return types;
}

bool DataControl::SelectionIsOurs() const {
  return d_->selectionIsOurs;
}

// True means only that the read was started; its outcome comes later as ReadFinished or
// ReadFailed. False means that no signal will follow.
bool DataControl::Read(quint64 selectionId, const QString& mimeType) {
  if (!IsConnected() || selectionId != selectionId_ || d_->selection == nullptr ||
      !SelectionMimeTypes().contains(mimeType)) {
    return false;
  }
  d_->StartRead(selectionId, mimeType);
  return true;
}

// Offers the formats as the new selection. Only the types go out now; the bytes stay in the Source
// until OnSend is asked for one. True says that the request was made, and SelectionOffered follows
// when the compositor announces it.
bool DataControl::SetSelection(const QList<QPair<QString, QByteArray>>& formats) {
  if (!IsConnected() || d_->device == nullptr) {
    return false;
  }
  auto source = std::make_unique<Source>();
  source->owner = d_.get();
  source->proxy = wl_proxy_marshal_flags(d_->manager, kCreateDataSource, d_->interfaces->source,
                                         wl_proxy_get_version(d_->manager), 0, nullptr);
  wl_proxy_add_listener(
      source->proxy,
      reinterpret_cast<void (**)(void)>(const_cast<SourceListener*>(&Private::kSourceListener)),
      source.get());
  for (const auto& [mimeType, bytes] : formats) {
    source->formats.emplace_back(mimeType.toUtf8(), bytes);
  }
  // Part of the formats, so that it is offered below like the others and a request for it is
  // answered, with no bytes.
  source->formats.emplace_back(d_->ownerMarker, QByteArray());
  for (const auto& format : source->formats) {
    wl_proxy_marshal_flags(source->proxy, kSourceOffer, nullptr, wl_proxy_get_version(source->proxy), 0,
                           format.first.constData());
  }
  // Comes after all the offers, because the protocol does not allow types to be added to a source
  // already set as the selection.
  wl_proxy_marshal_flags(d_->device, kSetSelection, nullptr, wl_proxy_get_version(d_->device), 0,
                         source->proxy);
  // Moves only the pointer; the address given to the listener stays valid until OnCancelled or the
  // destructor removes the source.
  d_->sources.push_back(std::move(source));
  d_->Flush();
  return true;
}

}  // namespace sarvento::wayland
