#include "core/release.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace sarvento {
namespace {

class TReleaser {
 public:
  void Release(std::unique_ptr<release_detail::TReleased> released) noexcept {
    std::unique_lock lock(mutex_);
    if (!started_) {
      try {
        // Detached: whatever is still queued when the program ends goes with the process.
        std::thread([this] { Run(); }).detach();
        started_ = true;
      } catch (const std::system_error&) {
        lock.unlock();
        released.reset();  // no thread: released here, as it would have been without one
        return;
      }
    }
    try {
      queue_.push_back(std::move(released));
    } catch (const std::bad_alloc&) {
      lock.unlock();
      released.reset();
      return;
    }
    ++queued_;
    lock.unlock();
    wake_.notify_one();
  }

  void Wait() {
    std::unique_lock lock(mutex_);
    const std::uint64_t until = queued_;
    done_.wait(lock, [this, until] { return released_ >= until; });
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return !queue_.empty(); });
      std::unique_ptr<release_detail::TReleased> next = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      next.reset();
      lock.lock();
      ++released_;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<std::unique_ptr<release_detail::TReleased>> queue_;
  std::uint64_t queued_ = 0;
  std::uint64_t released_ = 0;
  bool started_ = false;
};

// Never destroyed: the detached thread may use it until the process ends.
TReleaser& Releaser() {
  static TReleaser* const releaser = new TReleaser;
  return *releaser;
}

}  // namespace

namespace release_detail {

void Release(std::unique_ptr<TReleased> released) noexcept {
  Releaser().Release(std::move(released));
}

}  // namespace release_detail

void WaitReleased() {
  Releaser().Wait();
}

}  // namespace sarvento
