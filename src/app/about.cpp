#include "app/about.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include "widgets/dialogs.h"

namespace sarvento {

TOKBottomDlgAbout* OKBottomDlgAbout = nullptr;

namespace {

// Lines that text takes in font, wrapped as option says at width.
int WrappedLineCount(const QString& text, const QFont& font, const QTextOption& option, qreal width) {
  int count = 0;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      ++count;
    }
    layout.endLayout();
  }
  return count;
}

// The note was laid out for a narrow system font. A wider one wraps its long line, and the last line
// would then fall below the memo, which has no scroll bars: step the font down until the whole note
// shows.
void FitNote(QPlainTextEdit& memo) {
  QTextDocument& document = *memo.document();
  const qreal margin = document.documentMargin();
  const qreal width = memo.width() - 2 * margin;
  const qreal height = memo.height() - 2 * margin;
  const QString text = memo.toPlainText();
  QFont font = memo.font();
  constexpr qreal kSmallest = 6.0;
  while (font.pointSizeF() > kSmallest) {
    const int lines = WrappedLineCount(text, font, document.defaultTextOption(), width);
    if (lines * QFontMetricsF(font).lineSpacing() <= height) {
      break;
    }
    font.setPointSizeF(font.pointSizeF() - 0.5);
  }
  memo.setFont(font);
}

}  // namespace

TOKBottomDlgAbout::TOKBottomDlgAbout(QWidget* parent) : QDialog(parent) {
  setupUi(this);
  FixDialogFrame(*this);

  // The title takes the size of its text, so a substitute for the design font never clips it, and
  // stays centred where the design put it.
  const int centre = Label1->geometry().center().x();
  Label1->adjustSize();
  Label1->move(centre - Label1->width() / 2, Label1->y());

  // The note reads as part of the dialog: the face's colour, every line centred, all of it in view.
  QPalette palette = Memo1->palette();
  palette.setBrush(QPalette::Base, palette.brush(QPalette::Window));
  Memo1->setPalette(palette);
  QTextOption option = Memo1->document()->defaultTextOption();
  option.setAlignment(Qt::AlignHCenter);
  Memo1->document()->setDefaultTextOption(option);
  FitNote(*Memo1);

  OKBtn->setFocus();
}

}  // namespace sarvento
