// Text that the display, the history log, the history list and its hint hold together, so that a
// clipboard text of hundreds of megabytes is kept once, however many of them show it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "core/reservedtext.h"

namespace sarvento {

// An immutable UTF-8 string shared by reference. Copies share the bytes; nothing can change them.
class TSharedText {
 public:
  TSharedText() = default;
  // Takes the string over without copying its bytes.
  explicit TSharedText(std::string text);
  // The bytes of view, which owner keeps alive and unchanged (a block a clipboard read filled, say).
  TSharedText(std::shared_ptr<const void> owner, std::string_view view)
      : owner_(std::move(owner)), view_(view) {}

  std::string_view View() const { return view_; }
  operator std::string_view() const { return View(); }  // NOLINT: reads as the text it is
  const char* data() const { return view_.data(); }
  std::size_t size() const { return view_.size(); }
  bool empty() const { return size() == 0; }
  // Bytes [from, from + n) of the text (cut at its end), sharing its owner.
  TSharedText Sub(std::size_t from, std::size_t n = std::string_view::npos) const {
    return TSharedText(owner_, view_.substr(std::min(from, view_.size()), n));
  }
  void clear() {
    owner_.reset();
    view_ = {};
  }

  friend bool operator==(const TSharedText& a, std::string_view b) { return a.View() == b; }
  friend std::ostream& operator<<(std::ostream& out, const TSharedText& text) { return out << text.View(); }

 private:
  std::shared_ptr<const void> owner_;
  std::string_view view_;
};

// Appends more to text; when text must grow, its new room (at least double) is made by ReservedText.
void AppendGrowing(std::string& text, std::string_view more);

}  // namespace sarvento
