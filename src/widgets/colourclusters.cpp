#include "widgets/colourclusters.h"

#include <QBrush>
#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <utility>

namespace sarvento {

namespace {

// Clusters kept at most (each a glyph and a few numbers); past it the cache starts again.
constexpr qsizetype kMostKept = 4096;

// Units that may belong to an emoji: the pictographs above U+1F000 (their leading surrogates) and the
// symbol blocks of the BMP that have emoji. A cluster without one is left to Qt as it is.
bool MayBeEmoji(char16_t u) {
  return (u >= 0xD83C && u <= 0xD83E) || (u >= 0x2190 && u <= 0x2BFF) || u == 0x00A9 || u == 0x00AE ||
         u == 0x203C || u == 0x2049 || u == 0x2122 || u == 0x2139 || u == 0x3030 || u == 0x303D ||
         u == 0x3297 || u == 0x3299;
}

// The script whose fallback fonts Qt's layout takes for characters of common script: Latin, common
// and inherited characters share theirs.
int FallbackScript(char32_t cp) {
  const int script = QChar::script(cp);
  return script <= QChar::Script_Latin ? QChar::Script_Common : script;
}

// The code point at unit i (a lone surrogate stands for itself).
char32_t CodePointAt(const char16_t* units, int i, int size) {
  if (QChar::isHighSurrogate(units[i]) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
    return QChar::surrogateToUcs4(units[i], units[i + 1]);
  }
  return units[i];
}

bool RegionalIndicatorAt(const char16_t* units, int i, int size) {
  if (i < 0 || i >= size) {
    return false;
  }
  const char32_t cp = CodePointAt(units, i, size);
  return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

// Whether the cluster [start, end) holds no regional indicator, or is one flag that no other regional
// indicator touches: the font joins the indicators in pairs as it meets them, which need not be the
// pairs that the cluster boundaries make.
bool WholeFlag(const char16_t* units, int start, int end, int size) {
  bool any = false;
  for (int i = start; i < end; ++i) {
    any = any || RegionalIndicatorAt(units, i, size);
  }
  if (!any) {
    return true;
  }
  return end - start == 4 && RegionalIndicatorAt(units, start, size) &&
         RegionalIndicatorAt(units, start + 2, size) && !RegionalIndicatorAt(units, start - 2, size) &&
         !RegionalIndicatorAt(units, end, size);
}

// A character of a script (neither common nor inherited), which decides the fallback fonts of the
// characters around it that have no script of their own, and its script.
struct TScriptCharacter {
  int script = QChar::Script_Common;
  QString character;
};

// The last character of a script in [from, to) of text (with `first`, the first), into `found`; left as
// it was where there is none.
void FindScript(const QString& text, int from, int to, bool first, TScriptCharacter& found) {
  const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
  for (int i = from; i < to;) {
    const char32_t cp = CodePointAt(units, i, to);
    const int n = QChar::requiresSurrogates(cp) ? 2 : 1;
    if (const int s = FallbackScript(cp); s != QChar::Script_Common && s != QChar::Script_Inherited) {
      found = {s, text.mid(i, n)};
      if (first) {
        return;
      }
    }
    i += n;
  }
}

// Whether a font is one whose glyphs Qt does not keep: colour bitmaps and no outlines.
bool ColourBitmapFont(const QRawFont& font) {
  // Asked first, and of every font: Qt's stand-in for characters no font has has no tables and no
  // family, and its familyName() reads past an empty list.
  if (!font.isValid() || font.fontTable("CBLC").isEmpty()) {
    return false;
  }
  static thread_local QHash<QString, bool> known;
  const QString key = font.familyName() + QChar(u'\x1f') + font.styleName();
  const auto found = known.constFind(key);
  if (found != known.constEnd()) {
    return *found;
  }
  const bool colour = font.fontTable("glyf").isEmpty() && font.fontTable("CFF ").isEmpty() &&
                      font.fontTable("CFF2").isEmpty();
  known.insert(key, colour);
  return colour;
}

// `text` laid out in one unwrapped row, as the views lay a segment out, with `formats`.
void LayOutRow(QTextLayout& layout, const QFont& font, const QList<QTextLayout::FormatRange>& formats) {
  layout.setFont(font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.setFormats(formats);
  layout.beginLayout();
  layout.createLine().setLineWidth(1.0e6);
  layout.endLayout();
}

double RowWidth(const QString& text, const QFont& font, const QList<QTextLayout::FormatRange>& formats) {
  QTextLayout layout(text);
  LayOutRow(layout, font, formats);
  return layout.lineAt(0).naturalTextWidth();
}

// The left edge of what is drawn for the cluster at [position, position + length) in its row: where its
// first glyph in display order starts, the glyph of its first character when it runs left to right
// (its first character's leading edge is left of its trailing edge), of its last when it runs right to
// left. Its edges as cursor places are not always where it is drawn: at the end of a row, a blank after
// it hangs past the edge.
double LeftEdge(const QTextLine& line, int position, int length) {
  const bool leftToRight =
      line.cursorToX(position, QTextLine::Leading) <= line.cursorToX(position, QTextLine::Trailing);
  std::vector<double> xs;
  for (const QGlyphRun& run : line.glyphRuns(position, length)) {
    for (const QPointF& at : run.positions()) {
      xs.push_back(at.x());
    }
  }
  if (xs.empty()) {
    return line.cursorToX(position);
  }
  return leftToRight ? xs.front() : xs.back();
}

double LeftEdge(const QTextLine& line, const TColourCluster& cluster) {
  if (cluster.left < 0) {
    cluster.left = LeftEdge(line, cluster.position, cluster.length);
  }
  return cluster.left;
}

// Lays `cluster` out after `context` (a character of the script it takes in the text, or nothing) and
// keeps it when one colour bitmap glyph draws it and its stand-in takes exactly its advance.
std::shared_ptr<const TColourGlyph> LayOutCluster(const QString& context, const QString& cluster,
                                                  const QFont& font) {
  const QString text = context + cluster;
  const int at = static_cast<int>(context.size());
  const int length = static_cast<int>(cluster.size());
  QTextLayout layout(text);
  LayOutRow(layout, font, {});
  const QTextLine line = layout.lineAt(0);
  const QList<QGlyphRun> runs = layout.glyphRuns(at, length);
  if (runs.size() != 1 || runs.front().glyphIndexes().size() != 1 ||
      !ColourBitmapFont(runs.front().rawFont())) {
    return nullptr;
  }
  auto glyph = std::make_shared<TColourGlyph>();
  const double width = line.naturalTextWidth();
  glyph->advance = width - RowWidth(context, font, {});
  glyph->run = runs.front();
  const QPointF pen(LeftEdge(line, at, length), line.y() + line.ascent());
  glyph->run.setPositions({glyph->run.positions().front() - pen});
  glyph->ascent = glyph->run.rawFont().ascent();
  glyph->descent = glyph->run.rawFont().descent();
  // The stand-in: the same characters in the display font alone, transparent, spaced to the advance.
  QTextCharFormat standIn;
  standIn.setFontStyleStrategy(QFont::NoFontMerging);
  standIn.setForeground(QBrush(Qt::transparent));
  standIn.setFontLetterSpacingType(QFont::AbsoluteSpacing);
  standIn.setFontLetterSpacing(0);
  const double spacing = width - RowWidth(text, font, {{at, length, standIn}});
  standIn.setFontLetterSpacing(spacing);
  if (RowWidth(text, font, {{at, length, standIn}}) != width) {
    return nullptr;
  }
  glyph->standIn = standIn;
  return glyph;
}

}  // namespace

std::vector<TColourCluster> ColourClusters(const QString& text, const QFont& font) {
  std::vector<TColourCluster> out;
  const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
  const int size = static_cast<int>(text.size());
  if (std::none_of(units, units + size, MayBeEmoji)) {
    return out;
  }
  // Never destroyed: its glyphs hold font engines, which must not go after the application has.
  static thread_local auto* const keptHere = new QHash<QString, std::shared_ptr<const TColourGlyph>>;
  QHash<QString, std::shared_ptr<const TColourGlyph>>& kept = *keptHere;
  if (kept.size() > kMostKept) {
    kept.clear();
  }
  const QString fontKey = font.key();
  // The last character of a script before the cluster; for clusters before any, the first after.
  TScriptCharacter before;
  TScriptCharacter after;
  bool afterFound = false;
  int scanned = 0;
  QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
  for (int start = 0; start < size;) {
    const int end = static_cast<int>(clusters.toNextBoundary());
    if (end <= start) {
      break;
    }
    if (std::none_of(units + start, units + end, MayBeEmoji)) {
      start = end;
      continue;
    }
    FindScript(text, scanned, start, false, before);
    scanned = end;
    if (before.character.isEmpty() && !afterFound) {
      FindScript(text, end, size, true, after);
      afterFound = true;
    }
    const TScriptCharacter& context = before.character.isEmpty() ? after : before;
    // A cluster right next to another emoji is left to Qt too: the two are shaped together there.
    const bool alone =
        (start == 0 || !MayBeEmoji(units[start - 1])) && (end == size || !MayBeEmoji(units[end]));
    if (!alone || !WholeFlag(units, start, end, size)) {
      start = end;
      continue;
    }
    const QString cluster = text.mid(start, end - start);
    const QString key = fontKey + QChar(u'\x1f') + QString::number(context.script) + QChar(u'\x1f') + cluster;
    auto found = kept.constFind(key);
    if (found == kept.constEnd()) {
      found = kept.insert(key, LayOutCluster(context.character, cluster, font));
    }
    if (*found != nullptr) {
      out.push_back({start, end - start, *found});
    }
    start = end;
  }
  return out;
}

QList<QTextLayout::FormatRange> StandInFormats(const std::vector<TColourCluster>& clusters) {
  QList<QTextLayout::FormatRange> formats;
  formats.reserve(static_cast<qsizetype>(clusters.size()));
  for (const TColourCluster& c : clusters) {
    formats.append({c.position, c.length, c.glyph->standIn});
  }
  return formats;
}

int CursorOverColourGlyphs(const QTextLine& line, const std::vector<TColourCluster>& clusters, double x,
                           int found) {
  const int from = line.textStart();
  const int to = from + line.textLength();
  auto c = std::lower_bound(
      clusters.begin(), clusters.end(), from,
      [](const TColourCluster& cluster, int position) { return cluster.position < position; });
  for (; c != clusters.end() && c->position < to; ++c) {
    // Only where the stand-in's answer is a place of this cluster: elsewhere (the other side of a
    // change of direction) Qt's answer stands.
    if (found < c->position || found > c->position + c->length) {
      continue;
    }
    const double left = LeftEdge(line, *c);
    const double right = left + c->glyph->advance;
    if (x >= left && x < right) {
      // Right to left, the letter spacing lies on the glyph drawn first, at the cluster's left edge,
      // and Qt's answer is already the one for one glyph.
      if (line.cursorToX(c->position, QTextLine::Leading) > left) {
        return found;
      }
      return x <= (left + right) / 2 ? c->position : c->position + c->length;
    }
  }
  return found;
}

void DrawWithColourGlyphs(const QTextLayout& layout, const std::vector<TColourCluster>& clusters,
                          QPainter* painter, const QPointF& origin, const QRectF& clip) {
  // Each row's extent as in Qt's layout with the colour glyphs: their font's ascent and descent count.
  struct Extent {
    double top;
    double height;
    std::size_t first;  // its clusters: [first, last)
    std::size_t last;
  };
  const int rows = layout.lineCount();
  std::vector<Extent> extents;
  extents.reserve(static_cast<std::size_t>(rows));
  std::size_t next = 0;
  for (int i = 0; i < rows; ++i) {
    const QTextLine line = layout.lineAt(i);
    double ascent = line.ascent();
    double descent = line.descent();
    const std::size_t first = next;
    while (next < clusters.size() && clusters[next].position < line.textStart() + line.textLength()) {
      ascent = std::max(ascent, clusters[next].glyph->ascent);
      descent = std::max(descent, clusters[next].glyph->descent);
      ++next;
    }
    const double baseline = line.y() + line.ascent();
    extents.push_back(
        {baseline - ascent, line.height() - line.ascent() - line.descent() + ascent + descent, first, next});
  }
  // The rows QTextLayout::draw draws for the clip, the last one above it included.
  int firstRow = 0;
  int lastRow = rows;
  if (clip.isValid()) {
    const double clipTop = clip.y() - origin.y();
    const double clipEnd = clipTop + clip.height();
    for (int i = 0; i < rows; ++i) {
      const Extent& e = extents[static_cast<std::size_t>(i)];
      if (e.top > clipEnd) {
        lastRow = i;
        break;
      }
      if (e.top + e.height < clipTop) {
        firstRow = i;
      }
    }
  }
  for (int i = firstRow; i < lastRow; ++i) {
    const QTextLine line = layout.lineAt(i);
    line.draw(painter, origin);
    const Extent& e = extents[static_cast<std::size_t>(i)];
    const double baseline = line.y() + line.ascent();
    for (std::size_t c = e.first; c < e.last; ++c) {
      const TColourCluster& cluster = clusters[c];
      painter->drawGlyphRun(origin + QPointF(LeftEdge(line, cluster), baseline), cluster.glyph->run);
    }
  }
}

}  // namespace sarvento
