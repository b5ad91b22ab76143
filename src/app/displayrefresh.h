// The display refresh: sets the display label from the clipboard's text, plain, with its numbers
// converted between bases, or with its amounts of money converted into another currency.
//
// The label's text is a function of its inputs: the clipboard text, the conversion options, the two
// bases and the currency rate. The refresh remembers the inputs of what the label shows and of the result
// shown just before, so that a refresh with unchanged inputs does nothing and an option toggled back shows
// the earlier result again at once (a 100 MiB text is neither read nor converted again). A remembered result
// never outlives a clipboard change. A large conversion runs on a worker thread; its result is shown only if
// its inputs are still the ones asked for when it comes. A secret (a password manager's copy) is shown as its
// mask whatever the options, so no result ever holds its text.
#pragma once

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/backgroundconversion.h"
#include "clipboard/sharedtext.h"
#include "core/currency.h"
#include "widgets/label.h"

namespace sarvento {

// The options, bases and rate a refresh converts with; the clipboard text is read by the refresh
// itself. Currency conversion applies when a rate is given and base conversion is off.
struct TDisplayInputs {
  bool baseConversion = false;
  bool convertEntireSelection = false;
  std::int32_t baseFrom = 0;
  std::int32_t baseTo = 0;
  // Shared with a conversion on the worker thread, which only reads it. A new rate is a new object.
  std::shared_ptr<const TCurrencyConverter> currency = nullptr;
  // Whether the label follows the clipboard (live updates): each change is captured and refreshed.
  bool liveUpdates = true;
};

class TDisplayRefresh : public QObject {
  Q_OBJECT

 public:
  // A conversion of this many bytes or more runs on a worker thread (about 5 ms of work per MiB here):
  // the window keeps answering, and the label shows the result when it comes.
  static constexpr std::size_t kBackgroundConversionBytes = std::size_t{1} << 20;

  // Reads the clipboard's current text; the clipboard object's by default. Tests count the reads.
  using TTextReader = std::function<std::string()>;

  // Drives `label`, which must outlive the refresh.
  explicit TDisplayRefresh(TLabel* label, QObject* parent = nullptr, TTextReader readText = {});
  ~TDisplayRefresh() override;

  // Shows the display text for these inputs and the clipboard's current text, reusing a remembered
  // result when its inputs match. Any failure shows "Error".
  void Refresh(const TDisplayInputs& inputs);

  // A clipboard-change notification arrived: the content changed, also when no change signal said so.
  void ClipboardNotified() { ++notifications_; }
  // The capture of the current change put its entry text (a prefix of `prefixSize` bytes, then the
  // clipboard text) on the label. The refresh that follows within the same change takes the clipboard
  // text from it instead of reading the clipboard again.
  void Captured(TSharedText entry, std::size_t prefixSize);
  // The capture's refresh is over: the entry text is not handed on to any later refresh.
  void CaptureEnded() { captured_.reset(); }
  // The content of an announced change is in hand. Gives whether a refresh made while it was still
  // being read is to be made again now: without live updates nothing else would show it. Once per
  // such refresh; with live updates never, as the capture refreshes.
  bool ContentInHand(bool liveUpdates) { return std::exchange(awaitsContent_, false) && !liveUpdates; }

 private:
  // What the label shows, as a function of its inputs. The clipboard's content enters as the number
  // of changes seen so far; without conversion the other inputs do not matter, nor do the bases with
  // currency conversion or the rate with base conversion.
  struct TKey {
    std::uint64_t clipboardChange = 0;
    bool baseConversion = false;
    bool convertEntireSelection = false;
    std::int32_t baseFrom = 0;
    std::int32_t baseTo = 0;
    std::shared_ptr<const TCurrencyConverter> currency = nullptr;
    bool operator==(const TKey&) const = default;
    bool Converts() const { return baseConversion || currency != nullptr; }
  };
  struct TCapture {
    TSharedText entry;
    std::size_t prefixSize = 0;
    std::uint64_t clipboardChange = 0;
  };

  std::uint64_t ClipboardChange() const;
  TKey KeyFor(const TDisplayInputs& inputs) const;
  // Whether the label shows, or is about to show, the result for `key` without making it anew.
  bool Reuses(const TKey& key);
  TLabel::TCaptionText ClipboardText();
  std::optional<TLabel::TCaptionText> ClipboardTextShown() const;
  void Show(TLabel::TCaptionText caption, std::optional<TKey> key);
  void KeepShownAsPrevious();
  void ForgetPreviousResult();
  void CancelBackgroundConversion();
  void BackgroundConversionFinished(TBackgroundConversion::Result caption);

  TLabel* label_;
  TTextReader readText_;
  // Viewer notifications received; with the clipboard's change count it identifies the content.
  std::uint64_t notifications_ = 0;
  // The inputs of what the label shows now, when it shows a refresh's result.
  std::optional<TKey> labelKey_;
  // The result the label showed before the current one, with its inputs.
  std::optional<TKey> previousKey_;
  TLabel::TKeptCaption previousCaption_;
  std::optional<TCapture> captured_;
  // The inputs of the conversion under way, whose result the label is to show.
  std::optional<TKey> pendingKey_;
  TBackgroundConversion* conversion_ = nullptr;  // made on first use
  // A refresh without live updates came while a change was still being read.
  bool awaitsContent_ = false;
};

}  // namespace sarvento
