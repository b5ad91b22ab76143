// Modal dialogs and the default error box, with hooks that let tests answer them in-process.
#pragma once

#include <QFont>
#include <QString>
#include <functional>
#include <optional>
#include <string_view>

class QDialog;
class QWidget;

namespace sarvento {

// Modal results as the program knows them.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

// Shows dialog modally and gives its modal result: mrOk after OK or Enter, mrCancel after Cancel, Esc
// or the close box. A dialog shown for the first time is centred on the primary screen; later showings
// keep the place where it was last.
int ShowModal(QDialog& dialog);

// Gives dialog the frame of a fixed dialog: its present size for good, and a title bar with a close
// button only (nothing to minimise or maximise).
void FixDialogFrame(QDialog& dialog);

// The platform's font dialog preset to initial: the chosen font, or nothing when cancelled.
std::optional<QFont> ExecuteFontDialog(QWidget* parent, const QFont& initial);

// The default error box: a critical message box titled with the application title ("Sarvento"),
// showing message with a full stop added.
void ShowErrorBox(QWidget* parent, const QString& message);

// A tooltip that shows text as it is. Qt guesses whether a tooltip is markup, so the text is escaped
// and wrapped in a paragraph that keeps its blanks and line breaks (LF, CR LF or CR). Lines longer than
// `columns` characters (at most kToolTipColumns) wrap, so the tooltip fits the screen. A tooltip is laid
// out whole each time it shows, so it shows at most kToolTipLines rows, and an ellipsis (U+2026) on a
// row of its own marks that more was left out. An empty text gives an empty tooltip, which Qt does
// not show.
inline constexpr int kToolTipLines = 40;
inline constexpr int kToolTipColumns = 200;
// The most bytes of a text that a tooltip of it can show (rows of code points of at most 4 bytes and
// their line breaks), and a few more: a tooltip of a longer text needs no more of it than this.
inline constexpr std::size_t kToolTipBytes = kToolTipLines * (4 * kToolTipColumns + 2) + 8;
QString PlainToolTip(std::string_view text, int columns = kToolTipColumns);
// The characters of the tooltip font that fit across the screen that widget is on (at most
// kToolTipColumns).
int ToolTipColumns(const QWidget* widget);

// Test hooks. While set, each replaces the real dialog: the modal hook receives the dialog (already
// filled, not shown) and returns the result; the font hook returns the answer; the error hook receives
// the text the box would show (full stop included).
using ModalHook = std::function<int(QDialog&)>;
using FontHook = std::function<std::optional<QFont>(const QFont&)>;
using ErrorHook = std::function<void(const QString&)>;
void SetModalHook(ModalHook hook);
void SetFontDialogHook(FontHook hook);
void SetErrorBoxHook(ErrorHook hook);

}  // namespace sarvento
