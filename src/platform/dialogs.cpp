#include "platform/dialogs.h"

#include <QDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <utility>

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
  return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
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
}

QString PlainToolTip(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  const QString ellipsis(QChar(0x2026));
  QString html = QStringLiteral("<p style='white-space:pre'>");
  std::size_t pos = 0;
  for (int line = 0;; ++line) {
    if (line == kToolTipLines) {
      html += QStringLiteral("<br>") + ellipsis;
      break;
    }
    if (line > 0) {
      html += QStringLiteral("<br>");
    }
    const auto breakAt =
        std::find_if(text.begin() + static_cast<std::ptrdiff_t>(pos), text.end(), IsLineBreak);
    const std::size_t end = static_cast<std::size_t>(breakAt - text.begin());
    // The first kToolTipColumns code points of the line.
    std::size_t cut = pos;
    int codePoints = 0;
    while (cut < end) {
      if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80) {
        if (codePoints == kToolTipColumns) {
          break;
        }
        ++codePoints;
      }
      ++cut;
    }
    html += QString::fromUtf8(text.data() + pos, static_cast<qsizetype>(cut - pos)).toHtmlEscaped();
    if (cut < end) {
      html += ellipsis;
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
