// The font of the display and of the history's log and list, which follow the label's family and size,
// and the font dialog's preset.
#pragma once

#include <QFont>
#include <cstdint>
#include <string>

#include "ui_mainwindow.h"

class QWidget;

namespace sarvento {

class TDisplayFonts {
 public:
  explicit TDisplayFonts(Ui::TFormBases& ui) : ui_(ui) {}

  // The font dialog's preset.
  QFont Dialog{QStringLiteral("MS Sans Serif"), 8};

  void SetFamily(const std::string& family);
  // A size out of what the font engine can draw is taken as a typing slip: the default applies. The
  // dialog's preset becomes the label's font.
  void SetSize(std::int32_t size);
  // Lets the user choose the font in the dialog; true when a font was chosen.
  bool Choose(QWidget* parent);

  std::string Family() const;
  // The label's size in points, also where the font is sized in pixels.
  int PointSize() const;

 private:
  void ApplyToHistory();

  Ui::TFormBases& ui_;
};

}  // namespace sarvento
