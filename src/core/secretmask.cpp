/*
 * Builds the mask by appending one three-byte bullet per place, 24 bytes in all.
 */
#include "core/secretmask.h"

#include <string_view>

namespace sarvento {

std::string SecretMask() {
  static constexpr std::string_view kBullet = "\xE2\x80\xA2";
  std::string mask;
  for (std::size_t i = 0; i < kSecretMaskLength; ++i) {
    mask.append(kBullet);
  }
  return mask;
}

}  // namespace sarvento
