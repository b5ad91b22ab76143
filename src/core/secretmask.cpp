#include "core/secretmask.h"

namespace sarvento {

std::string SecretMask(std::string_view text) {
  static constexpr std::string_view kBullet = "\xE2\x80\xA2";
  std::string mask;
  std::size_t characters = 0;
  for (const char byte : text) {
    if (characters == kSecretMaskLength) {
      break;
    }
    // 10xxxxxx continues a code point that began earlier.
    if ((static_cast<unsigned char>(byte) & 0xC0U) != 0x80U) {
      mask.append(kBullet);
      ++characters;
    }
  }
  return mask;
}

}  // namespace sarvento
