#include "widgets/asciirows.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFuture>
#include <QGlyphRun>
#include <QList>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QPromise>
#include <QTextLayout>
#include <QTextOption>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <list>
#include <memory>
#include <utility>

namespace sarvento {

namespace {

constexpr int kFirst = 0x20;
constexpr int kCount = 0x7F - kFirst;

// Pixels to Qt's fixed point, cut as QFixed::fromReal cuts (toward zero).
std::int64_t To64(double pixels) {
  return static_cast<std::int64_t>(pixels * 64.0);
}

// A position Qt computed, which is a whole number of 1/64 pixels.
std::int64_t Exact64(double pixels) {
  return static_cast<std::int64_t>(std::llround(pixels * 64.0));
}

QString Printable() {
  QString printable;
  for (int c = kFirst; c < kFirst + kCount; ++c) {
    printable.append(QChar(c));
  }
  return printable;
}

// Runs work on the global thread pool; the future tells when it is done.
template <typename Work>
QFuture<void> RunOnPool(Work work) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
    work();
    promise->finish();
  });
  return future;
}

}  // namespace

bool TAsciiFont::CheckGlyphs(const QFont& font, TAsciiFont& out) {
  if (font.underline() || font.overline() || font.strikeOut() || font.letterSpacing() != 0 ||
      font.wordSpacing() != 0 || font.capitalization() != QFont::MixedCase) {
    return false;
  }
  out.raw_ = QRawFont::fromFont(font, QFontDatabase::Latin);
  if (!out.raw_.isValid()) {
    return false;
  }
  const QString printable = Printable();
  const QList<quint32> glyphs = out.raw_.glyphIndexesForString(printable);
  if (glyphs.size() != kCount) {
    return false;
  }
  const QFontMetricsF metrics(font);
  for (int i = 0; i < kCount; ++i) {
    // A glyph that reaches past its advance changes where Qt's layout wraps; a missing one is drawn
    // from a fallback font.
    if (glyphs[i] == 0 || metrics.rightBearing(QChar(kFirst + i)) < 0) {
      return false;
    }
    out.glyphs_[static_cast<std::size_t>(i)] = glyphs[i];
  }
  // A blank is drawn as nothing: the fast rows skip blanks.
  if (!out.raw_.pathForGlyph(out.Glyph(' ')).isEmpty()) {
    return false;
  }
  // The advance, as Qt's layout places the printable characters one after the other.
  QTextLayout layout(printable, font);
  layout.beginLayout();
  layout.createLine().setLineWidth(1.0e9);
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.size() != 1 || runs[0].positions().size() != kCount) {
    return false;
  }
  const QList<QPointF> positions = runs[0].positions();
  out.advance64_ = Exact64(positions[1].x() - positions[0].x());
  return out.advance64_ > 0;
}

bool TAsciiFont::CheckPairs(const QFont& font, const std::array<quint32, 95>& glyphs,
                            std::int64_t advance64) {
  // Every ordered pair of characters: kerning, ligatures and contextual forms all show here.
  const QString printable = Printable();
  QString pairs;
  pairs.reserve(2 * kCount * kCount);
  for (int a = 0; a < kCount; ++a) {
    for (int b = 0; b < kCount; ++b) {
      pairs.append(printable[a]);
      pairs.append(printable[b]);
    }
  }
  QTextLayout layout(pairs, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1.0e9);
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.size() != 1 || runs[0].glyphIndexes().size() != pairs.size()) {
    return false;
  }
  const QList<quint32> shaped = runs[0].glyphIndexes();
  const QList<QPointF> positions = runs[0].positions();
  for (qsizetype i = 0; i < pairs.size(); ++i) {
    const int c = pairs[i].unicode() - kFirst;
    if (shaped[i] != glyphs[static_cast<std::size_t>(c)] ||
        Exact64(positions[i].x() - positions[0].x()) != advance64 * i) {
      return false;
    }
  }
  return Exact64(line.naturalTextWidth()) == advance64 * pairs.size();
}

namespace {

enum class TCheck { kRunning, kPassed, kFailed };

struct TKnownFont {
  QFont font;
  std::unique_ptr<TAsciiFont> metrics;  // null when the font failed
  std::shared_ptr<std::atomic<TCheck>> pairs;
  QFuture<void> done;
};

}  // namespace

const TAsciiFont* TAsciiFont::Find(const QFont& font, bool wait, bool* pending) {
  // A handful of fonts in a process's life: the display font, the log's, a few sizes tried.
  static QMutex mutex;
  static std::list<TKnownFont> known;
  QMutexLocker lock(&mutex);
  auto found = std::find_if(known.begin(), known.end(), [&font](const TKnownFont& k) {
    return k.font == font && k.font.resolveMask() == font.resolveMask();
  });
  if (found == known.end()) {
    TKnownFont& k = known.emplace_back();
    k.font = font;
    k.metrics = std::unique_ptr<TAsciiFont>(new TAsciiFont);
    k.pairs = std::make_shared<std::atomic<TCheck>>(TCheck::kFailed);
    if (CheckGlyphs(font, *k.metrics)) {
      k.pairs->store(TCheck::kRunning);
      k.done =
          RunOnPool([font, glyphs = k.metrics->glyphs_, advance = k.metrics->advance64_, result = k.pairs] {
            result->store(CheckPairs(font, glyphs, advance) ? TCheck::kPassed : TCheck::kFailed);
          });
    }
    found = std::prev(known.end());
  }
  if (wait && found->pairs->load() == TCheck::kRunning) {
    QFuture<void> done = found->done;
    lock.unlock();
    done.waitForFinished();
    lock.relock();
  }
  const TCheck state = found->pairs->load();
  if (pending != nullptr) {
    *pending = state == TCheck::kRunning;
  }
  return state == TCheck::kPassed ? found->metrics.get() : nullptr;
}

const TAsciiFont* TAsciiFont::For(const QFont& font, bool* pending) {
  return Find(font, false, pending);
}

const TAsciiFont* TAsciiFont::Checked(const QFont& font) {
  return Find(font, true, nullptr);
}

bool PrintableAsciiText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

std::vector<TAsciiRow> AsciiRows(std::string_view text, const TAsciiFont& font, double wrapWidth) {
  const int size = static_cast<int>(text.size());
  std::vector<TAsciiRow> rows;
  if (wrapWidth <= 0) {
    // One row, every character counted, blanks too.
    rows.push_back({0, size, size});
    return rows;
  }
  const std::int64_t advance = font.Advance64();
  const std::int64_t width = To64(wrapWidth);
  int at = 0;
  while (at < size) {
    // As Qt's layout: a row takes characters while they fit; blanks are held back and join the row
    // only with the character after them, so blanks where a row breaks hang past its end; a run of
    // blanks wider than the row by itself ends it; a row takes at least one character.
    TAsciiRow row{at, 0, 0};
    int counted = 0;  // characters in the row, blanks between them included
    int blanks = 0;   // blanks held back
    int next = at;
    bool full = false;
    while (next < size && !full) {
      if (text[static_cast<std::size_t>(next)] == ' ') {
        while (next < size && text[static_cast<std::size_t>(next)] == ' ') {
          ++blanks;
          ++next;
        }
        if (blanks * advance > width) {
          full = true;
        }
        continue;
      }
      if (counted > 0 && (counted + blanks + 1) * advance > width) {
        full = true;
        continue;
      }
      counted += blanks + 1;
      blanks = 0;
      ++next;
    }
    if (!full && blanks > 0 && (counted == 0 || (counted + blanks) * advance <= width)) {
      // At the text's end the blanks that fit are part of the row's width.
      counted += blanks;
      blanks = 0;
    }
    row.counted = counted;
    row.length = counted + blanks;
    rows.push_back(row);
    at += row.length;
  }
  if (rows.empty()) {
    rows.push_back({0, 0, 0});
  }
  return rows;
}

int AsciiRowOf(const std::vector<TAsciiRow>& rows, int textLength, int position) {
  if (position == textLength && !rows.empty()) {
    return static_cast<int>(rows.size()) - 1;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].start + rows[i].length > position) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

double AsciiCursorToX(const std::vector<TAsciiRow>& rows, int row, int position, const TAsciiFont& font,
                      double wrapWidth) {
  const TAsciiRow& r = rows[static_cast<std::size_t>(row)];
  const int offset = std::clamp(position - r.start, 0, r.length);
  const std::int64_t x = offset * font.Advance64();
  if (wrapWidth > 0) {
    return static_cast<double>(std::min(x, To64(wrapWidth))) / 64.0;
  }
  return static_cast<double>(x) / 64.0;
}

int AsciiXToCursor(const std::vector<TAsciiRow>& rows, int row, double x, const TAsciiFont& font) {
  const TAsciiRow& r = rows[static_cast<std::size_t>(row)];
  const std::int64_t advance = font.Advance64();
  const std::int64_t at = To64(x);
  // Nearest place between characters: past a character's middle is after it.
  if (at <= 0 || r.length == 0) {
    return r.start;
  }
  if (at >= r.counted * advance) {
    // Past the row's width: its end, blanks included, or in a row that wraps, the place before its
    // last character, as if a blank stood where it breaks.
    return r.start + (row + 1 < static_cast<int>(rows.size()) ? r.length - 1 : r.length);
  }
  // The nearest place between characters; halfway between two, the earlier.
  return r.start + static_cast<int>((2 * at + advance - 1) / (2 * advance));
}

void DrawAsciiRow(QPainter* painter, const QString& text, const TAsciiRow& row, const TAsciiFont& font,
                  const QPointF& baseline) {
  QList<quint32> glyphs;
  QList<QPointF> positions;
  glyphs.reserve(row.counted);
  positions.reserve(row.counted);
  const std::int64_t advance = font.Advance64();
  for (int i = 0; i < row.counted; ++i) {
    const char c = text[row.start + i].toLatin1();
    if (c == ' ') {
      continue;
    }
    glyphs.append(font.Glyph(c));
    positions.append(QPointF(static_cast<double>(i * advance) / 64.0, 0));
  }
  if (glyphs.isEmpty()) {
    return;
  }
  QGlyphRun run;
  run.setRawFont(font.Raw());
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  painter->drawGlyphRun(baseline, run);
}

}  // namespace sarvento
