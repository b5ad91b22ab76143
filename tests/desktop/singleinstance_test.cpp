// One program per user, display and settings name: a second start asks the first to show itself; a
// socket left behind by a crash does not stop a start; other displays and names run side by side.
#include "desktop/singleinstance.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

namespace sarvento {
namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid());
    QFile::setPermissions(runtime_.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    oldRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    oldDisplay_ = qgetenv("DISPLAY");
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
    qputenv("DISPLAY", ":7");
  }
  void TearDown() override {
    qputenv("XDG_RUNTIME_DIR", oldRuntime_);
    qputenv("DISPLAY", oldDisplay_);
  }

  QTemporaryDir runtime_;
  QByteArray oldRuntime_;
  QByteArray oldDisplay_;
};

TEST_F(SingleInstanceTest, SecondStartAsksTheFirstToShowItselfAndEnds) {
  TSingleInstance first(QStringLiteral("sarvento.ini"));
  ASSERT_TRUE(first.Claim());
  EXPECT_TRUE(QFileInfo(first.ServerPath()).absolutePath() == QFileInfo(runtime_.path()).absoluteFilePath())
      << first.ServerPath().toStdString();
  QSignalSpy asked(&first, &TSingleInstance::ActivationRequested);
  for (int start = 1; start <= 2; ++start) {
    TSingleInstance later(QStringLiteral("sarvento.ini"));
    EXPECT_FALSE(later.Claim());
    ASSERT_TRUE(asked.wait(5000)) << "start " << start;
    EXPECT_EQ(asked.count(), start);
  }
}

TEST_F(SingleInstanceTest, OtherDisplaysAndNamesRunSideBySide) {
  TSingleInstance first(QStringLiteral("sarvento.ini"));
  ASSERT_TRUE(first.Claim());
  TSingleInstance otherName(QStringLiteral("sarvento-dev.ini"));
  EXPECT_TRUE(otherName.Claim());
  qputenv("DISPLAY", ":8");
  TSingleInstance otherDisplay(QStringLiteral("sarvento.ini"));
  EXPECT_TRUE(otherDisplay.Claim());
  // The screen number is the same display.
  qputenv("DISPLAY", ":7.0");
  EXPECT_EQ(TSingleInstance::DisplayKey(), QStringLiteral("_7"));
  TSingleInstance sameDisplay(QStringLiteral("sarvento.ini"));
  EXPECT_FALSE(sameDisplay.Claim());
}

TEST_F(SingleInstanceTest, WhatACrashLeftBehindDoesNotStopAStart) {
  QString path;
  {
    TSingleInstance gone(QStringLiteral("sarvento.ini"));
    path = gone.ServerPath();
  }
  // A file where the socket would be, and the lock file of an instance that is gone.
  for (const QString& leftover : {path, path + QStringLiteral(".lock")}) {
    QFile file(leftover);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("left behind\n");
  }
  TSingleInstance next(QStringLiteral("sarvento.ini"));
  EXPECT_TRUE(next.Claim());
  TSingleInstance later(QStringLiteral("sarvento.ini"));
  EXPECT_FALSE(later.Claim());
}

}  // namespace
}  // namespace sarvento
