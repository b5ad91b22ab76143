// Rows of printable ASCII text in a font that draws it on a grid, worked out without Qt's text layout.
//
// Most text people copy is plain ASCII, and in the program's monospaced font every ASCII character
// takes one advance, drawn as the font's own glyph with nothing joined or kerned. For such text the
// rows Qt's text layout would make (where a wrapped row breaks, how wide it is, which place lies
// under an x) follow from a few multiplications, and the glyphs can be drawn straight from the font's
// character map: no shaping, no line breaking pass, no attributes per character. The rules below are
// those of QTextLayout with QTextOption::WrapAnywhere (and NoWrap), so that what the views show,
// select and copy is the same either way; the font qualifies only after its own layout of every pair of
// printable characters shows one advance and the character map's glyphs.
#pragma once

#include <QFont>
#include <QRawFont>
#include <QString>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

class QPainter;
class QPointF;

namespace sarvento {

// A font whose printable ASCII characters the fast rows can lay out and draw.
class TAsciiFont {
 public:
  // The font's checked ASCII metrics, made once per font and kept for the process; nullptr when the
  // font does not draw ASCII on one grid (proportional, kerned, joined, decorated, a glyph reaching
  // past its advance), and also while the check of every pair of characters (a layout of 18,000
  // characters, 10 to 20 ms) still runs on a worker thread: meanwhile Qt's layout serves, with the
  // same result, and `pending` (when given) says so.
  static const TAsciiFont* For(const QFont& font, bool* pending = nullptr);
  // The same, the check waited for.
  static const TAsciiFont* Checked(const QFont& font);

  // One character's advance, in Qt's fixed-point 1/64 pixel units (positions add up exactly).
  std::int64_t Advance64() const { return advance64_; }
  double Advance() const { return static_cast<double>(advance64_) / 64.0; }
  quint32 Glyph(char c) const { return glyphs_[static_cast<unsigned char>(c) - 0x20]; }
  const QRawFont& Raw() const { return raw_; }

 private:
  TAsciiFont() = default;
  static const TAsciiFont* Find(const QFont& font, bool wait, bool* pending);
  // What is checked at once: the glyphs, their bearings, the advance.
  static bool CheckGlyphs(const QFont& font, TAsciiFont& out);
  // Qt's layout of every ordered pair of printable characters: one glyph each, the character map's,
  // at one advance. Touches only its arguments, so it runs on a worker thread.
  static bool CheckPairs(const QFont& font, const std::array<quint32, 95>& glyphs, std::int64_t advance64);

  std::int64_t advance64_ = 0;
  std::array<quint32, 95> glyphs_{};
  QRawFont raw_;
};

// Whether every byte is a printable ASCII character (space to '~').
bool PrintableAsciiText(std::string_view text);

// One row: units [start, start + length) of the text, of which the first `counted` make its width
// (the row's trailing blanks do not, except at the text's end where they fit).
struct TAsciiRow {
  int start = 0;
  int length = 0;
  int counted = 0;
};

// The rows of a printable ASCII text in `font`: wrapped at any character to `wrapWidth` pixels, or one
// row when it is 0.
std::vector<TAsciiRow> AsciiRows(std::string_view text, const TAsciiFont& font, double wrapWidth);

// The row of a text position (a position where two rows meet belongs to the later one; the text's
// end to the last), or -1.
int AsciiRowOf(const std::vector<TAsciiRow>& rows, int textLength, int position);
// The x of a position in its row, and the position nearest to x in a row (between characters).
double AsciiCursorToX(const std::vector<TAsciiRow>& rows, int row, int position, const TAsciiFont& font,
                      double wrapWidth);
int AsciiXToCursor(const std::vector<TAsciiRow>& rows, int row, double x, const TAsciiFont& font);

// Draws the glyphs of row `row` with its baseline at `baseline` (the row's left edge at x), in the
// painter's pen.
void DrawAsciiRow(QPainter* painter, const QString& text, const TAsciiRow& row, const TAsciiFont& font,
                  const QPointF& baseline);

}  // namespace sarvento
