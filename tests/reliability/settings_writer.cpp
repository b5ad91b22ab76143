// Saves complete settings sets in a loop, as the program does at close, one generation after the
// other, until it is killed or has written its last generation. The first save starts at key
// FIRST_KEY of the save order (0 for a whole save), to finish a save that an earlier writer began.
//
//   settings_writer DIRECTORY FIRST_GENERATION FIRST_KEY [LAST_GENERATION]
//
// Prints one line "ready" once it is about to write, so that whoever kills it can aim at the writes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <limits>
#include <string>

#include "settings_generation.h"

int main(int argc, char** argv) {
  using namespace sarvento::reliability;
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: %s DIRECTORY FIRST_GENERATION FIRST_KEY [LAST_GENERATION]\n", argv[0]);
    return 64;
  }
  const std::filesystem::path directory = argv[1];
  const std::int64_t first = std::stoll(argv[2]);
  const std::size_t firstKey = std::stoul(argv[3]);
  const std::int64_t last = argc == 5 ? std::stoll(argv[4]) : std::numeric_limits<std::int32_t>::max() / 8;
  if (first < 1 || last < first || firstKey >= kSaveOrder.size()) {
    std::fprintf(stderr, "settings_writer: needs 1 <= FIRST_GENERATION <= LAST_GENERATION, FIRST_KEY < %zu\n",
                 kSaveOrder.size());
    return 64;
  }
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  try {
    for (std::int64_t g = first; g <= last; ++g) {
      for (std::size_t i = g == first ? firstKey : 0; i < kSaveOrder.size(); ++i) {
        WriteKey(directory, i, g);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "settings_writer: %s\n", e.what());
    return 1;
  }
  return 0;
}
