// What screen readers learn of the display's own controls, which Qt knows nothing about: the label's
// text as its name, the log as read-only text with a selection.
#pragma once

#include <cstddef>

namespace sarvento {

// The most bytes of the label's text given as its accessible name: a screen reader reads a line or a
// paragraph, not a capture of hundreds of megabytes.
inline constexpr std::size_t kAccessibleTextLimit = std::size_t{64} << 10;

// Registers the accessible interfaces of TLabel and TMemo with Qt, once however often it is called.
// The program calls it before it makes its controls; the controls themselves do not, so that they
// and their accessible interfaces do not include each other.
void InstallAccessibility();

}  // namespace sarvento
