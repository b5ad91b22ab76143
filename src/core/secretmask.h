// What the display shows in place of a secret (a password manager's copy): one bullet per character,
// so that the user sees that something was copied and roughly how long it is, and never the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sarvento {

// At most this many bullets: a longer secret shows the same mask as one of this length, so the mask
// stays one short line, and the work is bounded whatever the secret's size.
inline constexpr std::size_t kSecretMaskLength = 32;

// The mask for UTF-8 text: one U+2022 BULLET (as UTF-8) per code point, capped at kSecretMaskLength.
// Bytes that do not start a code point (continuation bytes, also stray ones in invalid UTF-8) add
// nothing; any other byte counts as one character.
std::string SecretMask(std::string_view text);

}  // namespace sarvento
