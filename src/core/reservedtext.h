// Room for a large result string, made so that filling it costs few page faults.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace sarvento {

// An empty string with room for `capacity` bytes. Large room is first advised to the kernel as huge
// pages: filling 100 MiB of fresh 4 KiB pages costs a page fault every 4 KiB, and on a virtual machine
// those faults cost far more than copying the bytes.
std::string ReservedText(std::size_t capacity);

// Advises the aligned interior of fresh, not yet touched room of `capacity` bytes at `room` as huge
// pages, when it is large enough to hold some. Only advice: without it ordinary pages are used.
void AdviseHugePages(char* room, std::size_t capacity);

// Advises every page of a large heap block of `size` bytes at `block`, the bytes already in it too, as
// huge pages. A block this large is a mapping of its own, and advice on part of a mapping splits it in
// two; realloc can then no longer move it by remapping its pages (the kernel moves one mapping at a
// time), and copies the whole block into fresh pages instead. Advised whole, the mapping stays one
// piece, and the room a remap adds to it is advised with it.
void AdviseHugePagesOfBlock(const char* block, std::size_t size);

// Makes the pages of fresh room present on a thread of its own, a little ahead of the bytes being
// written into it. A read of 100 MiB from a fast owner otherwise spends most of its time in the page
// faults of the bytes it copies (on a virtual machine each fresh page costs far more than its copy),
// one after the other with the owner's pieces; made ahead, they cost the reader nothing. Never more
// than `ahead` bytes (at most kAhead) past what was written, so that room an owner only announced,
// or room doubled for bytes of unknown size, costs little memory that is never written.
// The room must stay where it is until the warmer is destroyed, which stops and waits for it.
class TPageWarmer {
 public:
  static constexpr std::size_t kAhead = std::size_t{32} << 20;
  // Less room than this is not worth a thread.
  static constexpr std::size_t kLeastRoom = std::size_t{8} << 20;

  // Starts on the `size` bytes at `room`. Throws std::system_error when no thread can be started.
  TPageWarmer(char* room, std::size_t size, std::size_t ahead);
  ~TPageWarmer();
  TPageWarmer(const TPageWarmer&) = delete;
  TPageWarmer& operator=(const TPageWarmer&) = delete;

  // The first `bytes` bytes of the room have been written; pages may be made `ahead` bytes past them.
  void Written(std::size_t bytes, std::size_t ahead);
  // Waits until every page it may make for now is there (for the tests).
  void WaitAhead();

 private:
  void Run();

  char* const room_;
  const std::size_t size_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable held_;
  std::size_t written_ = 0;
  std::size_t ahead_;
  bool stop_ = false;
  bool waiting_ = false;   // for more bytes to be written
  bool finished_ = false;  // with the whole room, or given up
  std::thread thread_;     // last: it starts once the rest is in place
};

}  // namespace sarvento
