// What the font draws a line as, measured the way a text widget of Qt's own would: the expected
// widths of the text views' tests come from the font the machine has, never from fixed pixels.
#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

namespace sarvento {

// The advance of `line` (one line, not wrapped) in `font`, tab stops `tabStop` pixels apart.
inline double FontWidth(const QFont& font, const QString& line, double tabStop) {
  QTextLayout layout(line, font);
  QTextOption option;
  option.setTabStopDistance(tabStop);
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine row = layout.createLine();
  row.setLineWidth(1.0e6);
  layout.endLayout();
  return row.naturalTextWidth();
}

}  // namespace sarvento
