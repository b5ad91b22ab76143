#include "desktop/sessionend.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <csignal>

namespace sarvento {
namespace {

// Runs the event loop until `done` holds or nothing more is pending for a while; the signal's byte
// is already written when raise() returns, so the notifier is ready at once.
template <typename Done>
void ProcessUntil(Done done) {
  for (int round = 0; round < 100 && !done(); ++round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

TEST(SessionEnd, SignalsRunTheHandlerFromTheEventLoop) {
  int calls = 0;
  bool ranInsideRaise = false;
  bool raising = false;
  OnSessionEnd([&] {
    ++calls;
    ranInsideRaise = raising;
  });

  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    const int before = calls;
    raising = true;
    std::raise(signalNumber);
    raising = false;
    EXPECT_EQ(calls, before) << "ran in the signal handler";
    ProcessUntil([&] { return calls > before; });
    EXPECT_EQ(calls, before + 1) << signalNumber;
  }
  EXPECT_FALSE(ranInsideRaise);

  // Several signals before the loop runs ask for one end.
  const int before = calls;
  std::raise(SIGTERM);
  std::raise(SIGHUP);
  ProcessUntil([&] { return calls > before; });
  for (int i = 0; i < 10; ++i) {
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(calls, before + 1);

  // A request that arrives while the handler runs its own event loop is not run inside it.
  int depth = 0;
  int maxDepth = 0;
  int nestedCalls = 0;
  OnSessionEnd([&] {
    ++nestedCalls;
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    if (nestedCalls == 1) {
      std::raise(SIGTERM);
      for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
      }
    }
    --depth;
  });
  std::raise(SIGTERM);
  ProcessUntil([&] { return nestedCalls > 0; });
  EXPECT_EQ(nestedCalls, 1);
  EXPECT_EQ(maxDepth, 1);

  // The test process goes back to the default dispositions.
  OnSessionEnd(nullptr);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
}

}  // namespace
}  // namespace sarvento
