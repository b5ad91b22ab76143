/*
 * Gives strings a shared owner and grows them.
 */
#include "core/sharedtext.h"

#include <algorithm>
#include <utility>

namespace sarvento {

TSharedText::TSharedText(std::string text) {
  auto owned = std::make_shared<const std::string>(std::move(text));
  // Viewed after the move: a short string's bytes can lie inside the object.
  view_ = *owned;
  owner_ = std::move(owned);
}

void AppendGrowing(std::string& text, std::string_view more) {
  if (text.capacity() - text.size() < more.size()) {
    // Capacity 100, size 90 and 300 more bytes reserve 390.
    std::string grown = ReservedText(std::max(2 * text.capacity(), text.size() + more.size()));
    grown.append(text);
    text.swap(grown);
  }
  text.append(more);
}

}  // namespace sarvento
