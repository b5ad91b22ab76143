#include "platform/memo.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstring>
#include <vector>

namespace sarvento {

namespace {

constexpr int kTabWidth = 8;
constexpr int kMargin = 2;

// Whether byte b starts a UTF-8 code point (continuation bytes are 10xxxxxx).
bool StartsCodePoint(unsigned char b) {
  return (b & 0xC0) != 0x80;
}

}  // namespace

struct TMemo::Impl {
  std::string text;
  // Byte offset where each line starts; line i ends at lineStarts[i + 1] less its line break.
  std::vector<std::size_t> lineStarts;
  std::size_t widestColumns = 0;
  int lineHeight = 1;
  int charWidth = 1;

  std::size_t LineEnd(std::size_t line) const {
    std::size_t end = line + 1 < lineStarts.size() ? lineStarts[line + 1] : text.size();
    // Strip the line break: "\n", "\r\n" or "\r".
    if (end > lineStarts[line] && text[end - 1] == '\n') {
      --end;
    }
    if (end > lineStarts[line] && text[end - 1] == '\r') {
      --end;
    }
    return end;
  }

  // Indexes text from byte `from` on; text ends with a line break.
  void IndexFrom(std::size_t from) {
    const char* base = text.data();
    std::size_t pos = from;
    const std::size_t size = text.size();
    while (pos < size) {
      lineStarts.push_back(pos);
      std::size_t columns = 0;
      std::size_t p = pos;
      for (; p < size; ++p) {
        const auto c = static_cast<unsigned char>(base[p]);
        if (c == '\n' || c == '\r') {
          break;
        }
        if (c == '\t') {
          columns += kTabWidth - columns % kTabWidth;
        } else if (StartsCodePoint(c)) {
          ++columns;
        }
      }
      widestColumns = std::max(widestColumns, columns);
      if (p < size && base[p] == '\r' && p + 1 < size && base[p + 1] == '\n') {
        ++p;
      }
      pos = p + 1;
    }
  }

  // The characters of a line from column `first` on, at most `count` columns, tabs expanded.
  QString Slice(std::size_t line, std::size_t first, std::size_t count) const {
    const std::size_t begin = lineStarts[line];
    const std::size_t end = LineEnd(line);
    std::string out;
    std::size_t column = 0;
    for (std::size_t p = begin; p < end; ++p) {
      const auto c = static_cast<unsigned char>(text[p]);
      if (StartsCodePoint(c) && column >= first + count) {
        break;
      }
      if (c == '\t') {
        const std::size_t next = column + kTabWidth - column % kTabWidth;
        for (; column < next; ++column) {
          if (column >= first) {
            out.push_back(' ');
          }
        }
        continue;
      }
      if (StartsCodePoint(c)) {
        ++column;
      }
      if (column > first) {
        out.push_back(static_cast<char>(c));
      }
    }
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
  }
};

TMemo::TMemo(QWidget* parent) : QAbstractScrollArea(parent), d_(std::make_unique<Impl>()) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  changeEvent(nullptr);
}

TMemo::~TMemo() = default;

void TMemo::Add(std::string_view text) {
  const std::size_t from = d_->text.size();
  d_->text.append(text);
  d_->text.push_back('\n');
  d_->IndexFrom(from);
  resizeEvent(nullptr);
  viewport()->update();
}

void TMemo::Clear() {
  d_->text.clear();
  d_->text.shrink_to_fit();
  d_->lineStarts.clear();
  d_->lineStarts.shrink_to_fit();
  d_->widestColumns = 0;
  resizeEvent(nullptr);
  viewport()->update();
}

const std::string& TMemo::Text() const {
  return d_->text;
}

std::size_t TMemo::LineCount() const {
  return d_->lineStarts.size();
}

void TMemo::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::Text));
  const QRect area = event->rect();
  const auto firstVisible = static_cast<std::size_t>(verticalScrollBar()->value());
  const auto firstColumn = static_cast<std::size_t>(horizontalScrollBar()->value());
  const auto columns = static_cast<std::size_t>(viewport()->width() / d_->charWidth + 2);
  const QFontMetrics metrics(font());
  const int top = area.top() / d_->lineHeight;
  const int bottom = area.bottom() / d_->lineHeight;
  for (int row = top; row <= bottom; ++row) {
    const std::size_t line = firstVisible + static_cast<std::size_t>(row);
    if (line >= d_->lineStarts.size()) {
      break;
    }
    painter.drawText(kMargin, row * d_->lineHeight + metrics.ascent(), d_->Slice(line, firstColumn, columns));
  }
}

void TMemo::resizeEvent(QResizeEvent* event) {
  if (event != nullptr) {
    QAbstractScrollArea::resizeEvent(event);
  }
  // Scrolling counts whole lines and columns, so the ranges stay small for any size of log.
  const int rows = std::max(1, viewport()->height() / d_->lineHeight);
  const int cols = std::max(1, (viewport()->width() - kMargin) / d_->charWidth);
  const auto clamp = [](std::size_t n) {
    return static_cast<int>(std::min<std::size_t>(n, static_cast<std::size_t>(INT32_MAX)));
  };
  verticalScrollBar()->setRange(0, std::max(0, clamp(d_->lineStarts.size()) - rows));
  verticalScrollBar()->setPageStep(rows);
  horizontalScrollBar()->setRange(0, std::max(0, clamp(d_->widestColumns) - cols));
  horizontalScrollBar()->setPageStep(cols);
}

void TMemo::changeEvent(QEvent* event) {
  if (event != nullptr) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() != QEvent::FontChange) {
      return;
    }
  }
  const QFontMetrics metrics(font());
  d_->lineHeight = std::max(1, metrics.lineSpacing());
  d_->charWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
  resizeEvent(nullptr);
  viewport()->update();
}

void TMemo::scrollContentsBy(int /*dx*/, int /*dy*/) {
  viewport()->update();
}

}  // namespace sarvento
