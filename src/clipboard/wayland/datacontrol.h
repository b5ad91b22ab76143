// The seat's clipboard through the Wayland data-control protocols (ext-data-control-v1, else
// wlr-data-control-unstable-v1), on a Wayland connection of its own that needs no surface and no
// keyboard focus: it follows every change while any other window has the focus, and serves whether
// the program's window runs on xcb or on wayland. Nothing here ever blocks the event loop: the
// connection, every read and every write are watched by socket notifiers, and a read that does not
// finish is abandoned after a bounded time.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "clipboard/wayland/protocolchoice.h"
#include "core/boundedbuffer.h"

namespace sarvento::wayland {

class DataControl : public QObject {
  Q_OBJECT

 public:
  enum class ReadError {
    Superseded,  // a newer selection came before the data was in
    TimedOut,    // the owner did not finish within the read timeout
    Failed,      // no such type, a broken pipe, or the connection is gone
    TooLarge,    // the owner sent more than the read limit (or more than memory holds); nothing is kept
  };
  Q_ENUM(ReadError)

  // Connects to the compositor named by WAYLAND_DISPLAY (or handed over in WAYLAND_SOCKET) and starts
  // asking which globals it offers; Ready follows from the event loop (or from WaitForReady). Without
  // either variable, or without a compositor, it stays unconnected: IsConnected() is false and Ready
  // never comes.
  explicit DataControl(std::chrono::milliseconds readTimeout = std::chrono::seconds(5),
                       QObject* parent = nullptr);
  ~DataControl() override;

  bool IsConnected() const;
  // Whether the compositor's globals have been seen, and which protocol serves (None: the compositor
  // offers no data-control, or no seat).
  bool IsReady() const { return ready_; }
  DataControlProtocol Protocol() const { return protocol_; }
  // For start-up, before the event loop runs: waits at most `timeout` for Ready. Returns IsReady().
  bool WaitForReady(std::chrono::milliseconds timeout);
  // For start-up: waits at most `timeout` until the compositor has answered every request made so far
  // (the device's first selection event among them). Returns whether it answered in time.
  bool WaitForRoundtrip(std::chrono::milliseconds timeout);
  // For start-up: reads the current selection as `mimeType` within `timeout`, blocking; empty when it
  // gives nothing, fails, does not finish in time or passes the read limit (tooLarge then tells so).
  // Only for another client's selection: this client's own could not be served while it waits.
  // With goesOn, a read the owner has not finished in time is not given up: it goes on as the event
  // loop turns, from the same pipe (the owner is not asked again), *goesOn says so, and ReadFinished
  // or ReadFailed follows as for Read().
  QByteArray ReadNow(quint64 selectionId, const QString& mimeType, std::chrono::milliseconds timeout,
                     bool* tooLarge = nullptr, bool* goesOn = nullptr);

  // The most bytes a read takes from an owner (for reads that start from now on); past it the read
  // fails with TooLarge.
  void SetReadLimit(std::size_t bytes) { readLimit_ = bytes; }
  std::size_t ReadLimit() const { return readLimit_; }

  // The current selection: its id (a new one for every selection event, 0 before the first), the
  // MIME types it offers (empty: the clipboard is empty), and whether this client set it.
  quint64 SelectionId() const { return selectionId_; }
  QStringList SelectionMimeTypes() const;
  bool SelectionIsOurs() const;

  // Starts reading the current selection as `mimeType`; ReadFinished or ReadFailed follows for
  // (selectionId, mimeType), never from inside this call. Returns false, and starts nothing, when
  // selectionId is no longer the current selection or does not offer the type.
  bool Read(quint64 selectionId, const QString& mimeType);

  // Makes this client the selection's owner, offering each (MIME type, bytes) pair. Another client's
  // requests for the data are served from the event loop until a newer selection replaces this one.
  // The compositor then announces the selection back with SelectionOffered(..., ours = true).
  bool SetSelection(const QList<QPair<QString, QByteArray>>& formats);

 signals:
  void Ready(bool available);
  void SelectionOffered(quint64 id, const QStringList& mimeTypes, bool ours);
  void ReadFinished(quint64 id, const QString& mimeType, const QByteArray& bytes);
  void ReadFailed(quint64 id, const QString& mimeType, sarvento::wayland::DataControl::ReadError error);
  // The compositor closed the connection or the device; no further events come.
  void ConnectionLost();

 public:
  struct Private;

 private:
  // Dispatches the connection's events until done() holds, the connection is lost or the timeout
  // passes; returns done().
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  std::unique_ptr<Private> d_;
  bool ready_ = false;
  DataControlProtocol protocol_ = DataControlProtocol::None;
  quint64 selectionId_ = 0;
  std::size_t readLimit_ = kDefaultClipboardLimit;
};

}  // namespace sarvento::wayland
