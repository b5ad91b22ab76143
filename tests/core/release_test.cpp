#include "core/release.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sarvento {
namespace {

// Notes where and in which order it is destroyed.
struct TNoted {
  struct TLog {
    std::mutex mutex;
    std::vector<std::pair<int, std::thread::id>> destroyed;
  };
  TNoted(TLog& log, int id) : log(&log), id(id) {}
  TNoted(TNoted&& other) noexcept : log(std::exchange(other.log, nullptr)), id(other.id) {}
  TNoted& operator=(TNoted&&) = delete;
  ~TNoted() {
    if (log != nullptr) {
      const std::lock_guard lock(log->mutex);
      log->destroyed.emplace_back(id, std::this_thread::get_id());
    }
  }
  TLog* log;
  int id;
};

TEST(ReleaseElsewhereTest, DestroysOnAnotherThreadInTheOrderGiven) {
  TNoted::TLog log;
  for (int id = 0; id < 5; ++id) {
    ReleaseElsewhere(TNoted(log, id));
  }
  WaitReleased();
  ASSERT_EQ(log.destroyed.size(), 5U);
  for (int id = 0; id < 5; ++id) {
    EXPECT_EQ(log.destroyed[id].first, id);
    EXPECT_NE(log.destroyed[id].second, std::this_thread::get_id());
  }
}

// What is shared is let go of there, and freed with the last holder: a holder kept here keeps it.
TEST(ReleaseElsewhereTest, SharedBytesStayWhileAnotherHolderKeepsThem) {
  auto bytes = std::make_shared<std::string>(kReleaseElsewhereBytes, 'b');
  std::weak_ptr<std::string> watch = bytes;
  std::shared_ptr<std::string> kept = bytes;
  ReleaseElsewhere(std::move(bytes));
  WaitReleased();
  ASSERT_FALSE(watch.expired());
  EXPECT_EQ(kept->size(), kReleaseElsewhereBytes);
  ReleaseElsewhere(std::move(kept));
  WaitReleased();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace sarvento
