// Text like what people copy, for the history's memory figures: log lines, source code and prose,
// each made from a seed, and random bytes that nothing compresses. Each kind draws from a vocabulary
// with the skewed frequencies real text has (a few words very often, many rarely) and varies its
// numbers, names and lengths, so that it compresses about as well as real text of its kind, not
// better (docs/performance.md gives the ratios next to those of real files).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace sarvento::bench {

// Makes pseudo-random text of a requested length and kind, all of it drawn from one seeded
// generator. The constructor builds a vocabulary once; after that Make appends whole pieces of the
// chosen kind (a log line, a function, a paragraph or 64 raw bytes) until the text is long enough,
// then cuts it to the exact size. The log's clock and its pool of ids live on from call to call,
// so what a call returns depends on the seed and on the calls made before it.
enum class TTextKind { kLog, kCode, kProse, kRandom };

class TTextGenerator {
 public:
  // rng_ is seeded before the body runs, and the vocabulary is drawn from it, so another seed
  // gives other words as well as another order of them.
  explicit TTextGenerator(std::uint32_t seed) : rng_(seed) { MakeVocabulary(); }

  // `size` bytes of the given kind.
  std::string Make(TTextKind kind, std::size_t size) {
    std::string text;
    // The slack leaves room for the last piece to overshoot `size`; a longer piece only costs a
    // reallocation.
    text.reserve(size + 256);
    while (text.size() < size) {
      switch (kind) {
        case TTextKind::kLog:
          LogLine(text);
          break;
        case TTextKind::kCode:
          CodeBlock(text);
          break;
        case TTextKind::kProse:
          Paragraph(text);
          break;
        case TTextKind::kRandom:
          for (int i = 0; i < 64; ++i) {
            text.push_back(static_cast<char>(rng_()));
          }
          break;
      }
    }
    // Cuts the last piece wherever `size` falls, so the text may end in the middle of a line or
    // word.
    text.resize(size);
    return text;
  }

  // The mix of a week of copying: mostly logs and build output, then code, then prose.
  std::string Mixed(std::size_t size) {
    // One draw picks the kind for the whole text: 0 to 3 a log, 4 to 6 code, 7 to 9 prose. The mix
    // therefore shows only over many calls.
    const std::uint32_t pick = rng_() % 10;
    return Make(pick < 4 ? TTextKind::kLog : pick < 7 ? TTextKind::kCode : TTextKind::kProse, size);
  }

  // The generator itself, not a copy: numbers drawn through it change the text made afterwards.
  std::mt19937& Rng() { return rng_; }

 private:
  // A word of the vocabulary, by a Zipf-like rank: rank r comes about 1/r as often.
  const std::string& Word() {
    const double u = std::uniform_real_distribution<double>(0, 1)(rng_);
    // With 6000 words, u = 0.5 gives 6000^0.5 = 77.4, so index 76: half of the draws fall on the
    // first 77 words. The power is at least 1, so taking 1 off cannot wrap below zero.
    const auto rank = static_cast<std::size_t>(std::pow(static_cast<double>(words_.size()), u)) - 1;
    return words_[std::min(rank, words_.size() - 1)];
  }
  // A number from 0 to n - 1; n must not be 0.
  std::uint32_t Below(std::uint32_t n) { return rng_() % n; }
  // One of the `top` most frequent words: logs and code repeat a small vocabulary.
  const std::string& Frequent(std::uint32_t top) {
    const double u = std::uniform_real_distribution<double>(0, 1)(rng_);
    return words_[std::min<std::size_t>(static_cast<std::size_t>(std::pow(top, u)) - 1, words_.size() - 1)];
  }

  // Position in the list is the rank that Word and Frequent favour, so sorting just the first 200
  // by length is enough to make the common words short. Duplicates stay, each with its own rank.
  // Every syllable has a nucleus, so no word is empty, and all letters are lower case; the code
  // that capitalises word[0] relies on both.
  void MakeVocabulary() {
    static const char* const kOnsets[] = {"b",  "c",  "d",  "f",  "g", "h", "j",  "k",  "l",  "m",  "n",
                                          "p",  "r",  "s",  "t",  "v", "w", "st", "tr", "pl", "ch", "sh",
                                          "th", "br", "gr", "cl", "",  "",  "wh", "qu", "sp", "fr"};
    static const char* const kNuclei[] = {"a", "e", "i", "o", "u", "ea", "ou", "ai", "io", "y", "ee", "oo"};
    static const char* const kCodas[] = {"", "", "n", "r", "s", "t", "l", "nd", "st", "ng", "ck", "m", "th"};
    std::vector<std::string> words;
    for (int i = 0; i < 6000; ++i) {
      std::string word;
      const int syllables = 1 + static_cast<int>(Below(3)) + (Below(4) == 0 ? 1 : 0);
      for (int s = 0; s < syllables; ++s) {
        word += kOnsets[Below(std::size(kOnsets))];
        word += kNuclei[Below(std::size(kNuclei))];
        word += kCodas[Below(std::size(kCodas))];
      }
      words.push_back(word);
    }
    // The most frequent words are short, as in real text.
    std::stable_sort(words.begin(), words.begin() + 200,
                     [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    words_ = std::move(words);
  }

  void Number(std::string& out, std::uint32_t below) { out += std::to_string(Below(below)); }
  void Hex(std::string& out, int digits) {
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < digits; ++i) {
      out.push_back(kHex[Below(16)]);
    }
  }

  void LogLine(std::string& out) {
    static const char* const kLevels[] = {"INFO", "INFO", "INFO", "INFO", "INFO", "DEBUG", "WARN", "ERROR"};
    static const char* const kUnits[] = {"sshd",    "kernel", "systemd",  "nginx",   "postgres", "cron",
                                         "dockerd", "app",    "worker-3", "gateway", "auth",     "scheduler"};
    static const char* const kTemplates[] = {
        "Accepted publickey for %w from %i port %n ssh2",
        "GET /api/v1/%w/%n HTTP/1.1 200 %n %nms",
        "POST /%w/%w HTTP/1.1 %s %n",
        "connection from %i closed after %nms (%n bytes)",
        "job %h finished in %n.%n s, status %s",
        "retrying request %h to %w.%w.internal (attempt %n of 5)",
        "cache miss for key %w:%h, loading from %w",
        "user %w logged in from %i",
        "worker %n: processed %n items, %n failed",
        "disk /dev/sd%c usage %n%%, inode usage %n%%",
        "Started %w %w service.",
        "query took %nms: SELECT %w, %w FROM %w WHERE id = %n",
        "error: %w %w: no such file or directory (%w/%w.conf)",
        "session %h opened for user %w(uid=%n) by (uid=0)",
    };
    char stamp[40];
    // The clock moves on by a second for about one line in four, so neighbouring lines often share
    // a stamp.
    second_ += Below(4) == 0 ? 1 : 0;
    // The day cycles through 10 to 16. For example, second_ = 90061 is one day and 3661 seconds,
    // which prints day 11 and 01:01:01.
    std::snprintf(stamp, sizeof stamp, "2026-12-%02u %02u:%02u:%02u ", 10 + (second_ / 86400) % 7,
                  (second_ / 3600) % 24, (second_ / 60) % 60, second_ % 60);
    out += stamp;
    out += kLevels[Below(std::size(kLevels))];
    out += ' ';
    const std::uint32_t unit = Below(std::size(kUnits));
    out += kUnits[unit];
    out += '[';
    // The number is computed from the unit, so a unit shows the same one on every line: "app", at
    // index 7, is always 3219.
    out += std::to_string(1000 + unit * 317);
    out += "]: ";
    // A few kinds of line make most of a log.
    const std::uint32_t kind = Below(3) == 0 ? Below(std::size(kTemplates)) : Below(3);
    for (const char* t = kTemplates[kind]; *t != '\0'; ++t) {
      if (*t != '%') {
        out.push_back(*t);
        continue;
      }
      // Steps onto the letter after '%'. A template must not end in a single '%', or the loop
      // would run past its terminating null.
      switch (*++t) {
        case 'w':
          out += Frequent(30);
          break;
        case 'n':
          Number(out, Below(4) == 0 ? 1000 : 20);
          break;
        case 'h':
          out += ids_[Below(std::size(ids_))];
          // About one use in 20 replaces an id of the pool, not necessarily the one just written,
          // so an id recurs over many lines before it goes.
          if (Below(20) == 0) {
            std::string& id = ids_[Below(std::size(ids_))];
            id.clear();
            Hex(id, 8);
          }
          break;
        case 'i':
          out += "10.0.";
          out += std::to_string(Below(4));
          out += '.';
          out += std::to_string(10 + Below(12));
          break;
        case 's':
          out += std::to_string(Below(5) == 0 ? 500 : 200 + Below(2) * 4);
          break;
        case 'c':
          out.push_back(static_cast<char>('a' + Below(4)));
          break;
        default:
          // Reached by "%%", which writes one '%'.
          out.push_back(*t);
      }
    }
    out += '\n';
  }

  // Valid only once CodeBlock has filled locals_; before that the names are empty.
  std::string Identifier() { return locals_[Below(std::size(locals_))]; }
  std::string NewIdentifier() {
    std::string id = Frequent(150);
    if (Below(2) == 0) {
      std::string second = Frequent(150);
      // Joins two words in camel case: "sta" and "bou" would become "staBou".
      second[0] = static_cast<char>(second[0] - 'a' + 'A');
      id += second;
    }
    return id;
  }

  void CodeBlock(std::string& out) {
    static const char* const kTypes[] = {"int",
                                         "std::size_t",
                                         "bool",
                                         "double",
                                         "std::string",
                                         "auto",
                                         "const std::string&",
                                         "std::vector<int>",
                                         "QString",
                                         "void"};
    // A function uses a handful of names over and over.
    for (std::string& local : locals_) {
      local = NewIdentifier();
    }
    const std::string name = NewIdentifier();
    out += "\n// ";
    for (int i = 1 + static_cast<int>(Below(12)); i > 0; --i) {
      out += Frequent(300);
      out += ' ';
    }
    out += "\n";
    out += kTypes[Below(std::size(kTypes))];
    out += ' ' + name + '(';
    for (int i = static_cast<int>(Below(4)); i > 0; --i) {
      // The last type, "void", is left out, since it cannot be the type of a named parameter.
      out += kTypes[Below(std::size(kTypes) - 1)];
      out += ' ' + Identifier() + (i > 1 ? ", " : "");
    }
    out += ") {\n";
    for (int line = 2 + static_cast<int>(Below(14)); line > 0; --line) {
      // Drawn afresh for each statement, so the indentation varies by 2, 4 or 6 spaces without
      // real nesting.
      const int depth = 1 + static_cast<int>(Below(3));
      out.append(static_cast<std::size_t>(2 * depth), ' ');
      switch (Below(6)) {
        case 0:
          out += "if (" + Identifier() + " < " + std::to_string(Below(1000)) + ") {\n";
          out.append(static_cast<std::size_t>(2 * depth + 2), ' ');
          out += "return " + Identifier() + ";\n";
          out.append(static_cast<std::size_t>(2 * depth), ' ');
          out += "}\n";
          break;
        case 1:
          out += "for (std::size_t i = 0; i < " + Identifier() + ".size(); ++i) {\n";
          out.append(static_cast<std::size_t>(2 * depth + 2), ' ');
          out += Identifier() + " += " + Identifier() + "[i];\n";
          out.append(static_cast<std::size_t>(2 * depth), ' ');
          out += "}\n";
          break;
        case 2:
          out += "const auto " + Identifier() + " = " + Identifier() + "(" + Identifier() + ", " +
                 std::to_string(Below(100)) + ");\n";
          break;
        case 3:
          out += Identifier() + "." + Identifier() + "(" + Identifier() + ");\n";
          break;
        case 4:
          out += "// " + Frequent(200) + " " + Frequent(200) + " " + Frequent(200) + "\n";
          break;
        default:
          out += Identifier() + " = " + Identifier() + " * " + std::to_string(Below(64)) + " + " +
                 Identifier() + ";\n";
      }
    }
    out += "  return " + Identifier() + ";\n}\n";
  }

  void Paragraph(std::string& out) {
    static const char* const kPunct[] = {",", ",", ";", ":", " -"};
    for (int sentence = 2 + static_cast<int>(Below(6)); sentence > 0; --sentence) {
      const int words = 5 + static_cast<int>(Below(20));
      for (int i = 0; i < words; ++i) {
        std::string word = Word();
        if (i == 0) {
          word[0] = static_cast<char>(word[0] - 'a' + 'A');
        }
        out += word;
        // The last word gets no mark here because the sentence's own ending follows it.
        if (i + 1 < words && Below(9) == 0) {
          out += kPunct[Below(std::size(kPunct))];
        }
        out += i + 1 < words ? " " : (Below(8) == 0 ? "? " : ". ");
      }
    }
    out += "\n\n";
  }

  std::mt19937 rng_;
  // In order of rank, most frequent first; unchanged after construction.
  std::vector<std::string> words_;
  // Seconds since the start of the log, shared by all log lines this generator makes.
  std::uint32_t second_ = 0;
  std::string ids_[8] = {"5f3a9c01", "77ab02e4", "0c9d4e11", "a1b2c3d4",
                         "9e8f7a6b", "31d2c4e5", "deadbeef", "0badf00d"};
  // The names of the function being written, replaced at the start of each CodeBlock.
  std::string locals_[6];
};

}  // namespace sarvento::bench
