#include "app/displayfonts.h"

#include <QFontInfo>
#include <initializer_list>
#include <optional>

#include "app/options.h"
#include "widgets/dialogs.h"
#include "widgets/label.h"
#include "widgets/memo.h"

namespace sarvento {

namespace {

// Larger sizes than this only make the font engine allocate without end; such a stored size is taken
// as a typing slip and the default applies.
constexpr std::int32_t kMaxFontSize = 1638;

}  // namespace

void TDisplayFonts::SetFamily(const std::string& family) {
  QFont font = ui_.Label1->font();
  font.setFamily(QString::fromUtf8(family));
  ui_.Label1->setFont(font);
  ApplyToHistory();
}

void TDisplayFonts::SetSize(std::int32_t size) {
  if (size < 1 || size > kMaxFontSize) {
    size = kDefaultFontSize;
  }
  QFont font = ui_.Label1->font();
  font.setPointSize(size);
  ui_.Label1->setFont(font);
  ApplyToHistory();
  Dialog = ui_.Label1->font();
}

bool TDisplayFonts::Choose(QWidget* parent) {
  // A family the system lacks ("Courier New" on most Linux desktops) is drawn in a substitute; the
  // dialog cannot offer the missing one and would open on its own first family, so that OK alone would
  // change the display's font. Preset it to the family actually drawn.
  QFont preset = Dialog;
  preset.setFamily(QFontInfo(Dialog).family());
  const std::optional<QFont> chosen = ExecuteFontDialog(parent, preset);
  if (!chosen) {
    return false;
  }
  Dialog = *chosen;
  ui_.Label1->setFont(*chosen);
  ApplyToHistory();
  return true;
}

std::string TDisplayFonts::Family() const {
  return ui_.Label1->font().family().toStdString();
}

int TDisplayFonts::PointSize() const {
  const int size = ui_.Label1->font().pointSize();
  return size > 0 ? size : QFontInfo(ui_.Label1->font()).pointSize();
}

void TDisplayFonts::ApplyToHistory() {
  const QString family = ui_.Label1->font().family();
  const int size = PointSize();
  for (QWidget* control : std::initializer_list<QWidget*>{ui_.Memo1, ui_.ListBox1}) {
    QFont font = control->font();
    font.setFamily(family);
    if (size > 0) {
      font.setPointSize(size);
    }
    control->setFont(font);
  }
}

}  // namespace sarvento
