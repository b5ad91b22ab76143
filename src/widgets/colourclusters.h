// Grapheme clusters that a colour bitmap font draws (the colour emoji fonts), laid out once.
//
// Qt keeps no glyph cache for a font of colour bitmaps: every layout that holds an emoji decodes the
// emoji's bitmap again to learn its advance, about a tenth of a millisecond each, and a page of text
// dense with emoji holds hundreds of them. So each such cluster is laid out by Qt once, alone, in the
// script its place in the text gives it (which decides the fallback fonts), and kept: its glyph, its
// advance, its font's ascent and descent. A segment's layout then shapes the cluster's characters in the
// display font alone (no fallback, so no bitmap is decoded), with the letter spacing that gives them
// the cluster's advance, and draws them transparent; the kept glyph is drawn in their place. The text
// Qt lays out is unchanged, so cursor places, words, right-to-left runs and wrapping are Qt's own for
// it, and the widths are the same to the 64th of a pixel (checked for each cluster when it is kept).
// Each stand-in is a text item of its own; inside a right-to-left run drawn in several fonts, where
// Qt's cursor places depend on where its items end, they are those of Qt's layout with each emoji in an
// item of its own.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextLine>
#include <memory>
#include <vector>

class QPainter;

namespace sarvento {

// What is kept of one cluster in one font and script.
struct TColourGlyph {
  QGlyphRun run;  // one glyph, placed with its pen position at (0, 0) on the baseline
  double advance = 0;
  double ascent = 0;
  double descent = 0;
  QTextCharFormat standIn;  // the format its characters are laid out in, in the display font
};

struct TColourCluster {
  int position = 0;  // in UTF-16 units of the laid-out text
  int length = 0;
  std::shared_ptr<const TColourGlyph> glyph;
  // Its left edge in its row, where its stand-in's glyphs start; found when first needed.
  mutable double left = -1;
};

// The clusters of `text` that `font`'s fallbacks draw from a colour bitmap font, where each can be laid
// out once; none for text without emoji (looked at unit by unit, nothing laid out).
std::vector<TColourCluster> ColourClusters(const QString& text, const QFont& font);

// The formats that lay the clusters' characters out as their stand-ins.
QList<QTextLayout::FormatRange> StandInFormats(const std::vector<TColourCluster>& clusters);

// QTextLine::xToCursor as in Qt's layout with the colour glyphs, given what it gives in the layout with
// the stand-ins (`found`): an x over a colour glyph goes to the glyph's nearer edge, as over one glyph
// of any font; the stand-in has a glyph per character.
int CursorOverColourGlyphs(const QTextLine& line, const std::vector<TColourCluster>& clusters, double x,
                           int found);

// Draws `layout` (laid out with the stand-in formats) as QTextLayout::draw draws Qt's own layout of the
// text, without selections: the rows Qt would draw for `clip` (by the rows' heights with the colour
// glyphs), each followed by its colour glyphs.
void DrawWithColourGlyphs(const QTextLayout& layout, const std::vector<TColourCluster>& clusters,
                          QPainter* painter, const QPointF& origin, const QRectF& clip);

}  // namespace sarvento
