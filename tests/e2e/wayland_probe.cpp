// A stand-in client for the end-to-end tests: follows the clipboard through the data-control client
// and reports on standard output, one line per event, what it sees:
//   ready <protocol>                 the globals were seen; the protocol bound, or "none"
//   offer <id> <ours> <type>...      a selection event: 1 if this client set it, then its types
//   text <id> <percent-encoded>      the text of that selection, read as soon as it was offered
//   large <id> <size> <sha256>       the same for a text over 4 KiB: its size and SHA-256 in hex
//   failed <id> <error>              the read failed
//   lost                             the compositor closed the connection
// and takes commands on standard input, one a line:
//   set <text>                       offers <text> as the program's text formats; answers "set"
#include <unistd.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSocketNotifier>
#include <cstdio>
#include <string>

#include "clipboard/wayland/datacontrol.h"

namespace {

void Say(const QByteArray& line) {
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

const QStringList kTextTypes = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT", "STRING"};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  using sarvento::wayland::DataControl;
  DataControl control(std::chrono::seconds(10));
  if (!control.IsConnected()) {
    Say("noconnection");
    return 2;
  }
  QObject::connect(&control, &DataControl::Ready, [&control](bool) {
    Say(QByteArray("ready ") + sarvento::wayland::ProtocolName(control.Protocol()));
  });
  QObject::connect(
      &control, &DataControl::SelectionOffered, [&control](quint64 id, const QStringList& types, bool ours) {
        Say("offer " + QByteArray::number(id) + (ours ? " 1 " : " 0 ") + types.join(' ').toUtf8());
        for (const QString& type : kTextTypes) {
          if (types.contains(type)) {
            control.Read(id, type);
            break;
          }
        }
      });
  QObject::connect(&control, &DataControl::ReadFinished,
                   [](quint64 id, const QString&, const QByteArray& bytes) {
                     if (bytes.size() > 4096) {
                       Say("large " + QByteArray::number(id) + ' ' + QByteArray::number(bytes.size()) + ' ' +
                           QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
                     } else {
                       Say("text " + QByteArray::number(id) + ' ' + bytes.toPercentEncoding());
                     }
                   });
  QObject::connect(
      &control, &DataControl::ReadFailed, [](quint64 id, const QString&, DataControl::ReadError error) {
        Say("failed " + QByteArray::number(id) + ' ' + QByteArray::number(static_cast<int>(error)));
      });
  QObject::connect(&control, &DataControl::ConnectionLost, [] {
    Say("lost");
    QCoreApplication::exit(1);
  });

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QByteArray pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      input.setEnabled(false);
      QCoreApplication::quit();
      return;
    }
    pending.append(buffer, got);
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
      const QByteArray line = pending.left(end);
      pending.remove(0, end + 1);
      if (line.startsWith("set ")) {
        QList<QPair<QString, QByteArray>> formats;
        for (const QString& type : kTextTypes) {
          formats.append({type, line.mid(4)});
        }
        Say(control.SetSelection(formats) ? "set" : "setfailed");
      }
    }
  });
  return QCoreApplication::exec();
}
