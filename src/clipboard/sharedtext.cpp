/*
 * Keeps an immutable string behind a reference count, and appends to ordinary strings with room
 * that at least doubles when it runs out.
 */
#include "clipboard/sharedtext.h"

#include <algorithm>
#include <utility>

namespace sarvento {

TSharedText::TSharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}

const std::string& TSharedText::String() const {
  static const std::string empty;
  return text_ != nullptr ? *text_ : empty;
}

void AppendGrowing(std::string& text, std::string_view more) {
  if (text.capacity() - text.size() < more.size()) {
    // A full string of 100 given 10 more asks for 200.
    std::string grown = ReservedText(std::max(2 * text.capacity(), text.size() + more.size()));
    grown.append(text);
    text.swap(grown);
  }
  text.append(more);
}

}  // namespace sarvento
