// What the display label shows for a clipboard text under the two conversion options.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sarvento {

// The text unchanged (baseConversion off), its last run of digits converted from baseFrom to baseTo
// (convertEntireSelection off), or every run converted in place, the bytes around the runs kept with
// ASCII letters uppercased. Text is UTF-8: bytes from 0x80 up are never digits and pass through.
// Runs that are zero or wrap to negative vanish, as does every run when baseTo is outside 2..35.
// Takes time linear in the text. Throws EBaseConvError when a run is too long for baseFrom (in the
// last-run mode: when the last run is); the caller shows "Error".
std::string DisplayText(std::string_view clipboardText, bool baseConversion, bool convertEntireSelection,
                        std::int32_t baseFrom, std::int32_t baseTo);

}  // namespace sarvento
