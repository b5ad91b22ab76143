#include "core/textstore.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace sarvento {
namespace {

// Text that compresses like a log: a few words in varying order.
std::string Words(std::size_t size, std::uint32_t seed) {
  static const char* const kWords[] = {"alpha ", "beta ", "gamma\n", "delta ", "0x1F ", "\xC3\xA9t\xC3\xA9 "};
  std::mt19937 rng(seed);
  std::string text;
  while (text.size() < size) {
    text += kWords[rng() % std::size(kWords)];
  }
  text.resize(size);
  return text;
}

std::string Random(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::string text(size, '\0');
  for (char& c : text) {
    c = static_cast<char>(rng());
  }
  return text;
}

struct RoundTripCase {
  const char* name;
  std::size_t blockBytes;
  std::vector<std::size_t> sizes;  // the texts appended, in order
};

// Every text appended reads back byte for byte, whole and in pieces that cross block boundaries, both
// while its blocks wait for the worker and after they are compressed.
TEST(TTextStore, EveryTextReadsBackAfterItsBlocksAreCompressed) {
  const RoundTripCase cases[] = {
      {"SmallTextsInOneBlock", 1024, {1, 5, 0, 17, 100}},
      {"TextsAcrossBoundaries", 64, {63, 1, 64, 65, 3, 200, 7}},
      {"ExactlyABlock", 64, {64, 64, 128}},
      {"ATextOfManyBlocks", 100, {5, 10000, 5}},
      {"TinyBlocks", 1, {3, 1, 4}},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = std::make_unique<TTextStore>(c.blockBytes, 2);
    std::vector<std::pair<std::uint64_t, std::string>> texts;
    std::string all;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      std::string text = Words(c.sizes[i], static_cast<std::uint32_t>(i));
      const std::uint64_t at = store->Append(TSharedText(text));
      EXPECT_EQ(at, all.size());
      all += text;
      texts.emplace_back(at, std::move(text));
    }
    ASSERT_EQ(store->Size(), all.size());
    for (const int pass : {0, 1, 2}) {
      SCOPED_TRACE(pass);
      if (pass == 1) {
        store->WaitIdle();
        EXPECT_EQ(store->Stats().rawBlocks, 1u) << "only the open block stays as it was given";
      } else if (pass == 2) {
        store->WaitSettled();
        EXPECT_EQ(store->Stats().unsettledBlocks, 0u);
      }
      for (const auto& [at, text] : texts) {
        EXPECT_EQ(store->Bytes(at, text.size()).View(), text);
      }
      std::string copy;
      store->CopyTo(0, store->Size(), copy);
      EXPECT_EQ(copy, all);
      // Every window of a few sizes, cut at the end.
      for (std::size_t size : {std::size_t{1}, std::size_t{3}, c.blockBytes, c.blockBytes + 2}) {
        for (std::size_t from = 0; from < all.size(); from += 1 + all.size() / 97) {
          ASSERT_EQ(store->Bytes(from, size).View(), all.substr(from, size)) << from << " " << size;
        }
      }
      EXPECT_EQ(store->Bytes(all.size(), 10).size(), 0u);
    }
  }
}

// Random bytes do not compress: the store keeps them at hardly more than their size, and still whole.
TEST(TTextStore, IncompressibleTextCostsItsSizeAndReadsBack) {
  TTextStore store(4096, 2);
  const std::string text = Random(100 * 4096 + 123, 7);
  store.Append(TSharedText(text));
  store.WaitIdle();
  const TTextStore::TStats stats = store.Stats();
  EXPECT_EQ(stats.unsettledBlocks, 0u) << "blocks that do not compress are not worth the slow pass";
  const std::uint64_t compressedBytes = std::uint64_t{100} * 4096;
  EXPECT_LE(stats.compressed, compressedBytes + compressedBytes / 100);
  std::string copy;
  store.CopyTo(0, store.Size(), copy);
  EXPECT_EQ(copy, text);
}

TEST(TTextStore, CompressibleTextShrinks) {
  TTextStore store(64 << 10, 2);
  const std::string text = Words(4 << 20, 3);
  store.Append(TSharedText(text));
  store.WaitIdle();
  EXPECT_LT(store.Stats().compressed * 3, text.size());
}

// Once settled, the blocks hold less than zstd's fast level alone makes of them: the idle pass is
// done and kept.
TEST(TTextStore, SettledBlocksTakeLessThanTheFastLevel) {
  constexpr std::size_t kBlock = 256 << 10;
  TTextStore store(kBlock, 2);
  // Words with numbers: enough variety that the levels differ.
  std::mt19937 rng(5);
  std::string text;
  while (text.size() < 8 * kBlock) {
    text += Words(20 + rng() % 200, rng()) + std::to_string(rng() % 100000) + '\n';
  }
  text.resize(8 * kBlock);
  store.Append(TSharedText(text));
  std::size_t fast = 0;
  std::string out(ZSTD_compressBound(kBlock), '\0');
  for (std::size_t from = 0; from < text.size(); from += kBlock) {
    const std::size_t n = ZSTD_compress(out.data(), out.size(), text.data() + from, kBlock, 3);
    ASSERT_FALSE(ZSTD_isError(n));
    fast += n;
  }
  store.WaitSettled();
  const TTextStore::TStats stats = store.Stats();
  EXPECT_EQ(stats.unsettledBlocks, 0u);
  EXPECT_LT(stats.compressed, fast - fast / 20) << "fast level " << fast;
  std::string copy;
  store.CopyTo(0, store.Size(), copy);
  EXPECT_EQ(copy, text);
}

// A store let go while its worker still packs blocks again stops there; what it gave out stays whole.
TEST(TTextStore, GoesAwayDuringTheIdlePass) {
  for (int round = 0; round < 4; ++round) {
    auto store = std::make_unique<TTextStore>(64 << 10, 2);
    const std::string text = Words((1 << 20) + 100, static_cast<std::uint32_t>(round));
    store->Append(TSharedText(text));
    store->WaitIdle();
    const TSharedText view = store->Bytes(70000, 5000);
    store.reset();
    EXPECT_EQ(view.View(), text.substr(70000, 5000));
  }
}

// A small text in the open block is the very bytes it was given; a huge text is let go once its
// blocks are compressed (its tail, left in the open block, is a copy).
TEST(TTextStore, SharesSmallTextsAndLetsHugeOnesGo) {
  TTextStore store(1024, 2);
  auto small = std::make_shared<const std::string>("shared bytes");
  store.Append(TSharedText(small, *small));
  EXPECT_EQ(store.Bytes(0, small->size()).data(), small->data());

  auto huge = std::make_shared<const std::string>(Words(100 * 1024 + 10, 1));
  const std::uint64_t at = store.Append(TSharedText(huge, *huge));
  store.WaitIdle();
  EXPECT_EQ(huge.use_count(), 1) << "the store still holds the huge text's bytes";
  EXPECT_EQ(store.Bytes(at, huge->size()).View(), *huge);
}

// Views stay valid while the cache, smaller than the text, moves on: a scroll through every block.
TEST(TTextStore, ViewsOutliveTheCache) {
  TTextStore store(256, 2);
  const std::string text = Words(256 * 40, 5);
  store.Append(TSharedText(text));
  store.WaitIdle();
  const TSharedText first = store.Bytes(10, 100);
  for (std::size_t from = 0; from + 256 <= text.size(); from += 256) {
    ASSERT_EQ(store.Bytes(from, 256).View(), text.substr(from, 256));
  }
  for (std::size_t from = text.size() - 256;; from -= 256) {
    ASSERT_EQ(store.Bytes(from, 256).View(), text.substr(from, 256));
    if (from < 256) {
      break;
    }
  }
  EXPECT_EQ(first.View(), text.substr(10, 100));
  EXPECT_LE(store.Stats().cachedBlocks, 2u);
}

// Texts keep coming while the worker compresses: every text reads back at once and later, whether its
// block is raw, queued, being compressed or done.
TEST(TTextStore, AppendsAndReadsWhileBlocksAreCompressed) {
  TTextStore store(4096, 3);
  std::vector<std::pair<std::uint64_t, std::string>> texts;
  std::mt19937 rng(11);
  for (int i = 0; i < 400; ++i) {
    std::string text = i % 3 == 0 ? Random(rng() % 9000, static_cast<std::uint32_t>(i))
                                  : Words(rng() % 9000, static_cast<std::uint32_t>(i));
    const std::uint64_t at = store.Append(TSharedText(text));
    ASSERT_EQ(store.Bytes(at, text.size()).View(), text);
    texts.emplace_back(at, std::move(text));
    const auto& [earlierAt, earlier] = texts[rng() % texts.size()];
    ASSERT_EQ(store.Bytes(earlierAt, earlier.size()).View(), earlier);
  }
  // Reads while blocks are packed again, each swapped for its smaller form under the reader.
  store.WaitIdle();
  do {
    for (const auto& [at, text] : texts) {
      ASSERT_EQ(store.Bytes(at, text.size()).View(), text);
    }
  } while (store.Stats().unsettledBlocks > 0);
  store.WaitSettled();
  for (const auto& [at, text] : texts) {
    ASSERT_EQ(store.Bytes(at, text.size()).View(), text);
  }
}

TEST(TStoredText, ReadsItsRangeOfTheStoreOrItsOwnBytes) {
  auto store = std::make_shared<TTextStore>(8, 2);
  store->Append(TSharedText(std::string("before ")));
  const std::uint64_t at = store->Append(TSharedText(std::string("the text itself")));
  store->Append(TSharedText(std::string(" after")));
  const TStoredText stored(store, at, 15);
  EXPECT_EQ(stored, "the text itself");
  EXPECT_EQ(stored.Bytes(4, 4).View(), "text");
  EXPECT_EQ(stored.Bytes(9, 100).View(), "itself");
  EXPECT_EQ(stored.Bytes(15, 1).size(), 0u);
  const TStoredText raw(TSharedText(std::string("raw")));
  EXPECT_EQ(raw, "raw");
  EXPECT_EQ(raw.Bytes(1, 1).View(), "a");
  EXPECT_TRUE(TStoredText().empty());
}

}  // namespace
}  // namespace sarvento
