#include "core/boundedbuffer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace sarvento {
namespace {

// Pieces as an owner sends them, against a limit: what is kept and how the read ends.
TEST(BoundedBufferTest, KeepsEverythingUpToTheLimitAndNothingPastIt) {
  using State = TBoundedBuffer<std::string>::TState;
  const struct {
    const char* name;
    std::size_t limit;
    std::size_t announced;
    std::vector<std::size_t> pieces;
    State state;
  } cases[] = {
      {"nothing at all", 10, 0, {}, State::kOpen},
      {"exactly the limit in one piece", 10, 0, {10}, State::kOpen},
      {"exactly the limit in pieces", 10, 0, {3, 3, 4}, State::kOpen},
      {"one byte past the limit", 10, 0, {10, 1}, State::kTooLarge},
      {"one piece far past the limit", 10, 0, {1000}, State::kTooLarge},
      {"honest announcement", 200000, 150000, {100000, 50000}, State::kOpen},
      {"announcement past the limit, little sent",
       std::size_t{1} << 20,
       std::size_t{1} << 40,
       {5},
       State::kOpen},
      {"announcement too small", 300000, 10, {100000, 100000, 100000}, State::kOpen},
      {"empty pieces", 10, 0, {0, 4, 0}, State::kOpen},
      // Announced room this large has its pages made ahead on a thread while the pieces come; the
      // bytes written in them stay, also when the block then grows past an announcement too small.
      {"honest announcement of 40 MiB", std::size_t{256} << 20, std::size_t{40} << 20,
       std::vector<std::size_t>(40, std::size_t{1} << 20), State::kOpen},
      {"announcement of 10 MiB, 30 MiB sent", std::size_t{256} << 20, std::size_t{10} << 20,
       std::vector<std::size_t>(30, std::size_t{1} << 20), State::kOpen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBoundedBuffer<std::string> buffer(c.limit);
    buffer.Expect(c.announced);
    std::string sent;
    bool accepted = true;
    for (const std::size_t piece : c.pieces) {
      std::string bytes(piece, '\0');
      for (std::size_t i = 0; i < piece; ++i) {
        bytes[i] = static_cast<char>('a' + (sent.size() + i) % 251);
      }
      sent += bytes;
      accepted = buffer.Append(bytes.data(), bytes.size());
      if (!accepted) {
        break;
      }
    }
    EXPECT_EQ(buffer.State(), c.state);
    EXPECT_EQ(accepted, c.state == State::kOpen);
    const std::string kept = buffer.Take();
    // Compared whole, not printed: some of these are tens of MiB.
    EXPECT_TRUE(kept == (c.state == State::kOpen ? sent : std::string())) << kept.size() << " bytes kept";
    // Room an owner announced but never filled is given back.
    EXPECT_LE(kept.capacity(), std::max<std::size_t>(kept.size() + kept.size() / 8 + 64 * 1024, 64));
  }
}

// Reads straight into the room: never more room than one byte past the limit, and a read that takes
// the bytes past it ends with nothing kept.
TEST(BoundedBufferTest, RoomForDirectReadsStopsOneBytePastTheLimit) {
  TBoundedBuffer<std::string> buffer(100000);
  std::size_t total = 0;
  for (;;) {
    std::size_t room = 0;
    char* into = buffer.Room(std::size_t{1} << 20, room);
    if (into == nullptr) {
      break;
    }
    ASSERT_GE(room, 1u);
    ASSERT_LE(total + room, 100001u);
    std::memset(into, 'x', room);
    total += room;
    if (!buffer.Commit(room)) {
      break;
    }
  }
  EXPECT_EQ(total, 100001u);
  EXPECT_EQ(buffer.State(), TBoundedBuffer<std::string>::TState::kTooLarge);
  EXPECT_EQ(buffer.Size(), 0u);
  std::size_t room = 0;
  EXPECT_EQ(buffer.Room(1, room), nullptr);
  EXPECT_EQ(buffer.Take(), "");
}

// A container whose allocation fails past a size, as memory running out does.
struct ScarceBytes : std::string {
  void reserve(std::size_t n) {
    if (n > 100000) {
      throw std::bad_alloc();
    }
    std::string::reserve(n);
  }
};

TEST(BoundedBufferTest, MemoryRunningOutEndsTheReadNotTheProgram) {
  TBoundedBuffer<ScarceBytes> buffer(1 << 20);
  const std::string piece(60000, 'p');
  EXPECT_TRUE(buffer.Append(piece.data(), piece.size()));
  EXPECT_FALSE(buffer.Append(piece.data(), piece.size()));
  EXPECT_EQ(buffer.State(), TBoundedBuffer<ScarceBytes>::TState::kNoMemory);
  EXPECT_EQ(std::string(buffer.Take()), "");

  TBoundedBuffer<ScarceBytes> announced(1 << 20);
  announced.Expect(1 << 19);  // the owner's word alone exhausts memory
  EXPECT_TRUE(announced.Failed());
}

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The pages of fresh room are made a little ahead of what was written, never further: room an owner
// only announced costs no memory, room being filled is ready when the bytes come.
TEST(PageWarmerTest, MakesPagesAsFarAheadOfTheWrittenBytesAsItMay) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  constexpr std::size_t kRoom = 200 * kMiB;
  const std::unique_ptr<char[]> room(new char[kRoom]);  // fresh, untouched: no page of it is there
  const std::size_t before = ResidentBytes();
  TPageWarmer warmer(room.get(), kRoom, 8 * kMiB);
  warmer.WaitAhead();
  const std::size_t first = ResidentBytes() - before;
  if (first == 0) {
    GTEST_SKIP() << "the kernel makes no pages on request";
  }
  EXPECT_GE(first, 7 * kMiB);
  EXPECT_LE(first, 10 * kMiB);
  // Allowed further ahead of the same bytes.
  warmer.Written(0, TPageWarmer::kAhead);
  warmer.WaitAhead();
  const std::size_t ahead = ResidentBytes() - before;
  EXPECT_GE(ahead, TPageWarmer::kAhead - 2 * kMiB);
  EXPECT_LE(ahead, TPageWarmer::kAhead + 4 * kMiB);
  // Bytes written: it goes on to kAhead past them.
  std::memset(room.get(), 'w', 100 * kMiB);
  warmer.Written(100 * kMiB, TPageWarmer::kAhead);
  warmer.WaitAhead();
  const std::size_t further = ResidentBytes() - before;
  EXPECT_GE(further, 100 * kMiB + TPageWarmer::kAhead - 2 * kMiB);
  EXPECT_LE(further, 100 * kMiB + TPageWarmer::kAhead + 4 * kMiB);
  EXPECT_EQ(room[100 * kMiB - 1], 'w');
  // Past the end of the room it never goes.
  warmer.Written(kRoom, TPageWarmer::kAhead);
  warmer.WaitAhead();
  EXPECT_LE(ResidentBytes() - before, kRoom + 4 * kMiB);
}

// The flags the kernel keeps for the mapping that holds `address` ("hg": advised as huge pages).
std::string MappingFlags(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> begin >> dash >> end && dash == '-') {
      inside = begin <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line.substr(8) + " ";
    }
  }
  return {};
}

// A large read's room is advised as huge pages unless the reader asks for small ones; then the
// kernel's own choice stands.
TEST(BoundedBufferTest, RoomIsAdvisedAsHugePagesUnlessSmallOnesAreAsked) {
  const struct {
    TPageSize pages;
    bool advised;
  } cases[] = {{TPageSize::kHuge, true}, {TPageSize::kSmall, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.advised ? "huge pages" : "small pages");
    TBoundedBuffer<std::string> buffer(256 * kMiB, 96, c.pages);
    std::size_t room = 0;
    // Past the largest threshold of glibc's allocator, so the block is a mapping of its own, never
    // room in one that an earlier block had advised.
    char* into = buffer.Room(64 * kMiB, room);
    ASSERT_NE(into, nullptr);
    const std::string flags = MappingFlags(into);
    if (flags.empty()) {
      GTEST_SKIP() << "no /proc/self/smaps";
    }
    EXPECT_EQ(flags.find(" hg ") != std::string::npos, c.advised) << flags;
    // The bytes land either way.
    std::memset(into, 'b', kMiB);
    ASSERT_TRUE(buffer.Commit(kMiB));
    const std::string taken = buffer.Take();
    EXPECT_EQ(taken.size(), kMiB);
    EXPECT_EQ(taken.find_first_not_of('b'), std::string::npos);
  }
}

TEST(BoundedBufferTest, NoteNamesTheKindAndTheLimit) {
  EXPECT_EQ(TooLargeNote(TTooLarge::kText, 256 * kMiB), "Clipboard text larger than 256 MiB: not shown");
  EXPECT_EQ(TooLargeNote(TTooLarge::kPicture, kMiB), "Clipboard picture larger than 1 MiB: not shown");
  EXPECT_EQ(TooLargeNote(TTooLarge::kText, 1000), "Clipboard text larger than 1000 bytes: not shown");
}

}  // namespace
}  // namespace sarvento
