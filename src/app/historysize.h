// The size of the history: the limit of entries kept (MaxListItems), the menu's entry that names it, and
// the group of entries that offer the sizes, the one of the limit marked (none when no entry offers it).
#pragma once

#include <cstdint>

class QAction;
class QActionGroup;

namespace sarvento {

class THistorySize {
 public:
  // caption names the limit; each entry of sizes offers the size of its data.
  THistorySize(QAction& caption, QActionGroup& sizes) : caption_(caption), sizes_(sizes) {}

  // Takes limit as MaxListItems: its caption, and the mark on the entry that offers it.
  void Set(std::int32_t limit);
  // A size entry chosen: its size becomes the limit, and it stays marked when it was already.
  void Choose(QAction& size);

 private:
  void ShowCaption();

  QAction& caption_;
  QActionGroup& sizes_;
};

// The limit of entries the history keeps.
extern std::int32_t MaxListItems;

}  // namespace sarvento
