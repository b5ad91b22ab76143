// The clipboard's history: each change is written to the log and listed, the list kept to its size;
// an entry chosen from the list is put back on the clipboard, and the change that write makes is then
// passed over. Works on the log and the list controls and on the clipboard interface alone, so it is
// tested without the main window.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "clipboard/sharedtext.h"
#include "core/textstore.h"

namespace sarvento {

class TClipboard;
class TMemo;
class THistoryItem;
class THistoryList;
class TPicture;

class TClipboardHistory {
 public:
  // How a capture treats what it finds.
  struct TCaptureOptions {
    std::string stamp;           // the date/time text put in front of each entry; empty for none
    bool storePictures = false;  // a listed picture keeps a copy, for the recall
    bool showHint = false;       // the list's tooltip shows the entry appended
    int maxItems = 0;            // the most entries the list keeps
  };

  // What a capture found, for the window to choose its view by.
  struct TCaptured {
    bool secret = false;                // a password manager's copy: nothing logged or listed
    std::optional<TSharedText> text;    // the text logged and listed (stamp included)
    std::size_t stampSize = 0;          // the bytes of the stamp in front of it
    bool pictureRead = false;           // a picture was being loaded into the view
    bool picture = false;               // and it loaded, and was logged and listed
    bool noteInsteadOfContent = false;  // a too-large note stands where nothing else would show
  };

  TClipboardHistory(TMemo& log, THistoryList& list);

  // Logs and lists what the clipboard holds now: its text, and its picture, which is loaded into
  // view (the picture view's). Fills captured as it goes; a picture that does not load throws, what
  // came before it kept, and the list is then not cut to its size.
  void Capture(TClipboard& clipboard, const TCaptureOptions& options, TPicture& view, TCaptured& captured);

  // The entry the user chose: its text becomes the hint, and with write it goes back on the
  // clipboard, whose next notification is then to be skipped.
  void Recall(TClipboard& clipboard, bool write, bool showHint);

  // Whether the next clipboard notification is to be passed over (set by the recall's write).
  bool Skipping() const { return skip_; }
  // A notification has been handled (or the start-up begins): the next one is captured.
  void EndNotification() { skip_ = false; }

  // Removes the oldest list entry with its stored picture. Throws std::out_of_range when the list is
  // empty.
  void DeleteOldest();
  // Removes the oldest entries until the list holds at most maxItems.
  void Trim(int maxItems);
  // Empties the log and the list, and the hint with them.
  void Clear(bool showHint);

  // The text of the entry appended or selected last; the list's tooltip shows it.
  const TStoredText& Hint() const { return hint_; }
  void ShowHint(bool shown);

 private:
  THistoryItem* Append(TStoredText text, std::size_t stampSize, bool showHint);

  TMemo& log_;
  THistoryList& list_;
  TStoredText hint_;
  bool skip_ = false;
};

}  // namespace sarvento
