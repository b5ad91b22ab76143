/*
 * Builds the one-line note that stands in for refused clipboard content.
 */
#include "core/boundedbuffer.h"

namespace sarvento {

std::string TooLargeNote(TTooLarge kind, std::size_t limit) {
  std::string note =
      kind == TTooLarge::kText ? "Clipboard text larger than " : "Clipboard picture larger than ";
  // Only whole MiB are shortened, so the limit stays exact: 1572864 reads "1572864 bytes", not "1
  // MiB".
  if (limit % kMiB == 0) {
    note += std::to_string(limit / kMiB) + " MiB";
  } else {
    note += std::to_string(limit) + " bytes";
  }
  return note + ": not shown";
}

}  // namespace sarvento
