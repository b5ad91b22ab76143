/*
 * Maps bases to radio positions and back around a modal dialog, storing the choice only on OK.
 */
#include "app/baseselection.h"

#include "app/basedialog.h"
#include "app/dialogforms.h"
#include "widgets/dialogs.h"
#include "widgets/radiogroup.h"

namespace sarvento {

std::int32_t BaseFrom = 0;
std::int32_t BaseTo = 0;

int GetRadioFromBase(std::int32_t base) {
  switch (base) {
    case 2:
      return 0;
    case 8:
      return 1;
    case 10:
      return 2;
    case 16:
      return 3;
    default:
      // An unset base of 0 selects the first button, so confirming without a change turns 0 into
      // 2.
      return 0;
  }
}

std::int32_t GetBaseFromRadio(int index) {
  switch (index) {
    case 0:
      return 2;
    case 1:
      return 8;
    case 2:
      return 10;
    case 3:
      return 16;
    default:
      return 0;
  }
}

void SelectBases() {
  // With no dialog available, both bases stay as they were.
  if (TBasesDlg* bases = BasesDialog()) {
    bases->RadioGroupFrom->SetItemIndex(GetRadioFromBase(BaseFrom));
    bases->RadioGroupTo->SetItemIndex(GetRadioFromBase(BaseTo));
    if (ShowModal(*bases) == mrOk) {
      BaseFrom = GetBaseFromRadio(bases->RadioGroupFrom->ItemIndex());
      BaseTo = GetBaseFromRadio(bases->RadioGroupTo->ItemIndex());
    }
  }
}

}  // namespace sarvento
