/*
 * Writes a date and time in a locale's own style, without the time zone that long time formats
 * carry. The locale's format string is split into tokens, the zone fields are left out, the
 * literal text that stood beside them is tidied, and the rest is joined again into a format for
 * QLocale::toString. Quoted text passes through unchanged, so a "t" inside quotes is not taken for
 * a zone.
 */
#include "desktop/datetime.h"

#include <QTime>
#include <algorithm>
#include <utility>
#include <vector>

namespace sarvento {

namespace {

struct Token {
  enum Kind { Field, Quoted, Literal } kind;
  QString text;
  bool besideZone = false;  // a literal that stood next to a time-zone field
};

// Splits a date/time format into fields (runs of one letter), quoted literals ('...', where ''
// stands for a quote) and the other characters.
std::vector<Token> Tokenize(const QString& format) {
  std::vector<Token> tokens;
  qsizetype i = 0;
  const qsizetype n = format.size();
  while (i < n) {
    const QChar c = format[i];
    if (c == QLatin1Char('\'')) {
      qsizetype j = i + 1;
      while (j < n) {
        if (format[j] == QLatin1Char('\'')) {
          if (j + 1 < n && format[j + 1] == QLatin1Char('\'')) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // An unclosed quote takes the rest of the format. The quote marks stay in the token, so the
      // joined format still reads as quoted there.
      const qsizetype end = j < n ? j + 1 : n;
      tokens.push_back({Token::Quoted, format.mid(i, end - i)});
      i = end;
    } else if (c.isLetter() && c.unicode() < 0x80) {
      // Only an ASCII letter starts a field; letters of other scripts go into the literal text.
      qsizetype j = i + 1;
      while (j < n && format[j] == c) {
        ++j;
      }
      tokens.push_back({Token::Field, format.mid(i, j - i)});
      i = j;
    } else {
      if (tokens.empty() || tokens.back().kind != Token::Literal) {
        tokens.push_back({Token::Literal, QString()});
      }
      tokens.back().text += c;
      ++i;
    }
  }
  return tokens;
}

// Removes brackets left empty, with the blanks inside them.
QString DropEmptyBrackets(QString text) {
  for (const auto& [open, close] : {std::pair{u'(', u')'}, std::pair{u'[', u']'}}) {
    for (qsizetype at = text.indexOf(QChar(open)); at >= 0; at = text.indexOf(QChar(open), at + 1)) {
      qsizetype j = at + 1;
      while (j < text.size() && text[j].isSpace()) {
        ++j;
      }
      if (j < text.size() && text[j] == QChar(close)) {
        text.remove(at, j + 1 - at);
        // The loop adds 1 before it searches again, so the search resumes at the index just
        // emptied: in "()()" the second pair moves to index 0 and is found there.
        at = std::max<qsizetype>(-1, at - 1);
      }
    }
  }
  return text;
}

QString CollapseBlanks(const QString& text) {
  QString out;
  for (const QChar c : text) {
    // The first blank of a run is kept as it is, so a leading no-break space survives.
    if (c.isSpace() && !out.isEmpty() && out.back().isSpace()) {
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

QString TimeFormatWithoutZone(const QLocale& locale) {
  std::vector<Token> kept;
  bool afterZone = false;
  for (Token& token : Tokenize(locale.timeFormat(QLocale::LongFormat))) {
    if (token.kind == Token::Field && token.text.front() == QLatin1Char('t')) {
      if (!kept.empty() && kept.back().kind == Token::Literal) {
        kept.back().besideZone = true;
      }
      afterZone = true;
      continue;
    }
    token.besideZone = afterZone && token.kind == Token::Literal;
    afterZone = false;
    // Two literals meet only where a zone was taken out. They are joined so that brackets around
    // the zone become neighbours: "h:mm:ss (t)" leaves " (" and ")", joined to " ()", which
    // tidying cuts to " " and the trim at the end to nothing.
    if (token.kind == Token::Literal && !kept.empty() && kept.back().kind == Token::Literal) {
      kept.back().text += token.text;
      kept.back().besideZone = kept.back().besideZone || token.besideZone;
    } else {
      kept.push_back(std::move(token));
    }
  }
  // Only the text around a removed zone is tidied; the rest of the format stays as the locale has it.
  for (Token& token : kept) {
    if (token.besideZone) {
      token.text = CollapseBlanks(DropEmptyBrackets(token.text));
    }
  }
  // Blanks at either end belonged to the zone.
  if (!kept.empty() && kept.front().kind == Token::Literal) {
    while (!kept.front().text.isEmpty() && kept.front().text.front().isSpace()) {
      kept.front().text.remove(0, 1);
    }
  }
  if (!kept.empty() && kept.back().kind == Token::Literal) {
    while (!kept.back().text.isEmpty() && kept.back().text.back().isSpace()) {
      kept.back().text.chop(1);
    }
  }
  QString format;
  for (const Token& token : kept) {
    format += token.text;
  }
  return format;
}

std::string DateTimeToStr(const QDateTime& when, const QLocale& locale) {
  QString text = locale.toString(when.date(), QLocale::ShortFormat);
  const QTime time = when.time();
  // Milliseconds are not looked at: 00:00:00.500 gives the date alone.
  if (time.hour() != 0 || time.minute() != 0 || time.second() != 0) {
    text += QLatin1Char(' ') + locale.toString(time, TimeFormatWithoutZone(locale));
  }
  return text.toStdString();
}

std::string DateTimeToStr(const QDateTime& when) {
  return DateTimeToStr(when, QLocale::system());
}

}  // namespace sarvento
