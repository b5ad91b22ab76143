// One running program per user, display and settings file. A second start finds the running one, asks
// it to show itself and ends: on a desktop where the window has no taskbar button and is left out of
// Alt+Tab, starting the program again (from a launcher, a key binding or a terminal) is the way to
// bring the window forward without the mouse.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace sarvento {

class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  // `name` tells programs apart that may run side by side (the settings file's name); the user and
  // the display are added to it.
  explicit TSingleInstance(const QString& name, QObject* parent = nullptr);
  ~TSingleInstance() override;

  // True when no other instance runs: this one now answers later starts. False when one runs; it has
  // been asked to show itself. A socket left behind by an instance that is gone (a crash) is taken
  // over; when the check cannot be made at all, the program runs (true).
  bool Claim();

  // Where the instance listens: a socket in the user's runtime directory, which only the user may
  // enter.
  QString ServerPath() const { return path_; }

  // The display's part of the name: the X display (its screen number left out) or the Wayland
  // socket, made safe for a file name. Empty without either.
  static QString DisplayKey();

 signals:
  // A later start asked the running program to show its window.
  void ActivationRequested();

 private:
  QString path_;
  QLocalServer* server_ = nullptr;
};

}  // namespace sarvento
