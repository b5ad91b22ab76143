#include "widgets/dialogs.h"

#include <QDialog>
#include <QFontDialog>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "core/utf8.h"

namespace sarvento {

namespace {

// The application title that the platform's boxes carry.
const QString kApplicationTitle = QStringLiteral("Sarvento");
// Set on a dialog once it has been shown, so only its first showing is centred.
constexpr const char* kShownProperty = "sarventoShown";

ModalHook& TheModalHook() {
  static ModalHook hook;
  return hook;
}

FontHook& TheFontHook() {
  static FontHook hook;
  return hook;
}

ErrorHook& TheErrorHook() {
  static ErrorHook hook;
  return hook;
}

void CentreOnPrimaryScreen(QDialog& dialog) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    return;
  }
  dialog.ensurePolished();
  if (!dialog.testAttribute(Qt::WA_Resized)) {
    dialog.adjustSize();  // what showing it would do first
  }
  QRect frame(QPoint(0, 0), dialog.size());
  frame.moveCenter(screen->geometry().center());
  dialog.move(frame.topLeft());
}

// A closed dialog leaves the focus nowhere on some window managers (openbox does not hand it to a
// tool window): the window the dialog belongs to takes it back, so the keyboard goes on there.
void GiveBackActivation(QWidget* owner) {
  if (owner != nullptr && owner->window()->isVisible()) {
    owner->window()->activateWindow();
  }
}

bool IsLineBreak(char c) {
  return c == '\n' || c == '\r';
}

}  // namespace

int ShowModal(QDialog& dialog) {
  if (TheModalHook()) {
    return TheModalHook()(dialog);
  }
  if (!dialog.property(kShownProperty).toBool()) {
    // Once moved, the dialog keeps its place (Qt no longer positions it), so later showings open
    // where it was last.
    CentreOnPrimaryScreen(dialog);
    dialog.setProperty(kShownProperty, true);
  }
  const int result = dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
  GiveBackActivation(dialog.parentWidget());
  return result;
}

void FixDialogFrame(QDialog& dialog) {
  // The flags keep the dialog a top-level window of its own, transient for its parent.
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint);
  dialog.setFixedSize(dialog.size());
}

std::optional<QFont> ExecuteFontDialog(QWidget* parent, const QFont& initial) {
  if (TheFontHook()) {
    return TheFontHook()(initial);
  }
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, initial, parent);
  GiveBackActivation(parent);
  if (!ok) {
    return std::nullopt;
  }
  return font;
}

void ShowErrorBox(QWidget* parent, const QString& message) {
  const QString text = message + QLatin1Char('.');
  if (TheErrorHook()) {
    TheErrorHook()(text);
    return;
  }
  QMessageBox box(QMessageBox::Critical, kApplicationTitle, text, QMessageBox::Ok, parent);
  // A message may carry a file name or other outside text: never read it as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
  GiveBackActivation(parent);
}

QString PlainToolTip(std::string_view text, int columns) {
  if (text.empty()) {
    return {};
  }
  columns = std::clamp(columns, 1, kToolTipColumns);
  const QString ellipsis(QChar(0x2026));
  QString html = QStringLiteral("<p style='white-space:pre'>");
  std::size_t pos = 0;
  for (int row = 0;; ++row) {
    if (row == kToolTipLines) {
      html += QStringLiteral("<br>") + ellipsis;
      break;
    }
    if (row > 0) {
      html += QStringLiteral("<br>");
    }
    // The rest of the line up to `columns` code points makes this row; a huge text costs what the
    // tooltip shows.
    const std::size_t cut = Utf8LineCut(text, pos, static_cast<std::size_t>(columns));
    const std::size_t end = cut < text.size() && !IsLineBreak(text[cut]) ? std::string_view::npos : cut;
    html += QString::fromUtf8(text.data() + pos, static_cast<qsizetype>(cut - pos)).toHtmlEscaped();
    if (end == std::string_view::npos) {
      pos = cut;  // the line goes on in the next row
      continue;
    }
    if (end == text.size()) {
      break;
    }
    pos = end + 1;
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') {
      ++pos;
    }
  }
  html += QStringLiteral("</p>");
  return html;
}

int ToolTipColumns(const QWidget* widget) {
  const QScreen* screen = widget != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    return kToolTipColumns;
  }
  // Characters as wide as the tooltip font's 'W', and room for the tooltip's frame and margins.
  constexpr int kFrame = 24;
  const double charWidth = std::max(1.0, QFontMetricsF(QToolTip::font()).horizontalAdvance(QLatin1Char('W')));
  const int columns = static_cast<int>((screen->availableGeometry().width() - kFrame) / charWidth);
  return std::clamp(columns, 1, kToolTipColumns);
}

void SetModalHook(ModalHook hook) {
  TheModalHook() = std::move(hook);
}
void SetFontDialogHook(FontHook hook) {
  TheFontHook() = std::move(hook);
}
void SetErrorBoxHook(ErrorHook hook) {
  TheErrorHook() = std::move(hook);
}

}  // namespace sarvento
