// The two bases of the conversion and their choice in the bases dialog, whose radio groups list the
// bases 2, 8, 10 and 16 in that order.
#pragma once

#include <cstdint>

namespace sarvento {

// The radio index of base; 0 (base 2) for a base the dialog does not offer.
int GetRadioFromBase(std::int32_t base);
// The base of a radio index; 0 for an index out of the group.
std::int32_t GetBaseFromRadio(int index);

// Opens the bases dialog on BaseFrom and BaseTo and takes the bases chosen when the user confirms.
void SelectBases();

extern std::int32_t BaseFrom;
extern std::int32_t BaseTo;

}  // namespace sarvento
