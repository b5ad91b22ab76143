// What the display shows in place of a secret (a password manager's copy): a row of bullets that
// tells the user something secret was copied, and nothing about it, not even its length.
#pragma once

#include <cstddef>
#include <string>

namespace sarvento {

// The bullets of the mask: the same number whatever the secret's length, so an onlooker learns
// nothing from it.
inline constexpr std::size_t kSecretMaskLength = 8;

// The mask: kSecretMaskLength U+2022 BULLETs, as UTF-8.
std::string SecretMask();

}  // namespace sarvento
