#include "app/clipboardhistory.h"

#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "app/history.h"
#include "clipboard/clipboard.h"
#include "clipboard/picture.h"
#include "desktop/trace.h"
#include "widgets/dialogs.h"
#include "widgets/memo.h"

namespace sarvento {

TClipboardHistory::TClipboardHistory(TMemo& log, THistoryList& list) : log_(log), list_(list) {}

THistoryItem* TClipboardHistory::Append(TStoredText text, std::size_t stampSize, bool showHint) {
  auto* entry = new THistoryItem(std::move(text), stampSize);
  list_.addItem(entry);
  hint_ = entry->StoredText();
  ShowHint(showHint);
  list_.SetItemIndex(list_.count() - 1);
  return entry;
}

void TClipboardHistory::Capture(TClipboard& clipboard, const TCaptureOptions& options, TPicture& view,
                                TCaptured& captured) {
  std::string prefix;
  if (!options.stamp.empty()) {
    prefix.append("[").append(options.stamp).append("] ");
  }
  captured.stampSize = prefix.size();
  // A password manager's copy is neither logged nor listed.
  const bool secret = clipboard.IsSecret();
  captured.secret = secret;
  if (secret) {
    return;
  }

  if (clipboard.HasFormat(CF_TEXT)) {
    // Read once, and the entry text made once: the label, the log, the list entry, the hint and the
    // refresh that follows all share it, and it is the very block the text was read into.
    SARVENTO_TRACE_EVENT("read-start");
    const TSharedText entry = clipboard.CapturedText(prefix);
    SARVENTO_TRACE_EVENT("read-end", static_cast<std::int64_t>(entry.size() - prefix.size()));
    captured.text = entry;
    Append(log_.Add(entry), prefix.size(), options.showHint);
  }

  const bool bitmap = clipboard.HasFormat(CF_BITMAP);
  const char* marker = bitmap ? "(bitmap)" : clipboard.HasFormat(CF_METAFILEPICT) ? "(metafile)" : nullptr;
  if (marker != nullptr) {
    captured.pictureRead = true;
    SARVENTO_TRACE_EVENT("picture-read-start");
    if (bitmap) {
      view.Bitmap().Assign(clipboard);
    } else {
      view.Metafile().Assign(clipboard);
    }
    SARVENTO_TRACE_EVENT("picture-read-end");
    captured.picture = true;
    THistoryItem* item = Append(log_.Add(TSharedText(prefix + marker)), prefix.size(), options.showHint);
    if (options.storePictures) {
      auto picture = std::make_unique<TPicture>();
      TPicture* stored = picture.get();
      item->SetPicture(std::move(picture));
      stored->Assign(view);
      if (const TBitmap* kept = stored->BitmapIfAny()) {
        kept->ReleaseDecoded();  // the history keeps the compressed bytes only
      }
    }
  }

  // Content past the read limit: its note goes in the log (and, where nothing else is shown, on the
  // label, by the refresh); the list gets no entry.
  for (const TTooLarge kind : {TTooLarge::kText, TTooLarge::kPicture}) {
    const std::string note = clipboard.TooLargeNote(kind);
    if (note.empty()) {
      continue;
    }
    log_.Add(TSharedText(prefix + note));
    if (kind == TTooLarge::kText || (!clipboard.HasFormat(CF_TEXT) && marker == nullptr)) {
      captured.noteInsteadOfContent = true;
    }
  }

  Trim(options.maxItems);
}

void TClipboardHistory::Recall(TClipboard& clipboard, bool write, bool showHint) {
  THistoryItem* entry = list_.Entry(list_.ItemIndex());
  if (entry == nullptr) {
    return;
  }
  hint_ = entry->StoredText();
  ShowHint(showHint);
  if (!write) {
    return;
  }
  // Set before the write: its notification may arrive inside the clipboard call.
  skip_ = true;
  if (const TPicture* picture = entry->Picture()) {
    const TSharedText text = entry->Text();
    if (text.View().find("bitmap") != std::string_view::npos) {
      if (const TBitmap* bitmap = picture->BitmapIfAny()) {
        clipboard.Assign(*bitmap);
      }
    } else if (text.View().find("metafile") != std::string_view::npos) {
      if (const TMetafile* metafile = picture->MetafileIfAny()) {
        clipboard.Assign(*metafile);
      }
    }
  } else {
    // What was copied, without the date/time stamp the entry shows: the stamp is the history's note,
    // not part of the text, and a recalled text that kept it would gather a stamp per recall.
    clipboard.SetAsText(entry->Unstamped());
  }
}

void TClipboardHistory::DeleteOldest() {
  if (list_.count() == 0) {
    throw std::out_of_range("List index out of bounds (0)");
  }
  const int selected = list_.ItemIndex();
  // The entry's destruction releases its stored picture.
  delete list_.takeItem(0);
  if (selected <= 0) {
    // Qt moves the current entry of a single-selection list on to the next one and selects it; the
    // removed entry's selection goes with it, and no selection appears where there was none.
    list_.SetItemIndex(-1);
  }
}

void TClipboardHistory::Trim(int maxItems) {
  while (list_.count() > maxItems) {
    DeleteOldest();
  }
}

void TClipboardHistory::Clear(bool showHint) {
  log_.Clear();
  list_.clear();  // the entries release their stored pictures
  hint_.clear();
  ShowHint(showHint);
}

void TClipboardHistory::ShowHint(bool shown) {
  list_.setToolTip(shown ? PlainToolTip(hint_.Bytes(0, kToolTipBytes), ToolTipColumns(&list_)) : QString());
}

}  // namespace sarvento
