#include "app/displayrefresh.h"

#include <new>
#include <string>
#include <utility>

#include "clipboard/clipboard.h"
#include "core/displaytext.h"
#include "core/secretmask.h"

namespace sarvento {

namespace {

TLabel::TCaptionText ErrorCaption() {
  return {TSharedText(std::string("Error")), 0};
}

// The note the label shows in place of content past the read limit: the text's, or the picture's when
// there is no text either.
std::string TooLargeNoteShown() {
  const TClipboard& clipboard = Clipboard();
  std::string note = clipboard.TooLargeNote(TTooLarge::kText);
  if (note.empty() && !clipboard.HasFormat(CF_TEXT)) {
    note = clipboard.TooLargeNote(TTooLarge::kPicture);
  }
  return note;
}

}  // namespace

TDisplayRefresh::TDisplayRefresh(TLabel* label, QObject* parent, TTextReader readText)
    : QObject(parent), label_(label), readText_(std::move(readText)) {}

TDisplayRefresh::~TDisplayRefresh() = default;

void TDisplayRefresh::Refresh(const TDisplayInputs& inputs) {
  if (!inputs.liveUpdates && Clipboard().ReadInProgress()) {
    awaitsContent_ = true;
  }
  const TKey key = KeyFor(inputs);
  if (Reuses(key)) {
    return;
  }
  // A secret shows its mask, converted or not: converting it would show its digits. The mask is the
  // same for every secret, so the secret itself is never read.
  if (Clipboard().IsSecret()) {
    Show({TSharedText(SecretMask()), 0}, key);
    return;
  }
  // Content past the read limit was never kept: its note stands in for it, converted or not.
  if (std::string note = TooLargeNoteShown(); !note.empty()) {
    Show({TSharedText(std::move(note)), 0}, key);
    return;
  }
  // The clipboard text. A failure to get it is not remembered: the next refresh tries again.
  TLabel::TCaptionText text;
  try {
    text = ClipboardText();
  } catch (...) {
    Show(ErrorCaption(), std::nullopt);
    return;
  }
  // Without conversion the display text is the clipboard text itself.
  if (!key.Converts()) {
    Show(std::move(text), key);
    return;
  }
  // The conversion as a function of the text alone, which holds what it needs by value.
  TBackgroundConversion::TConvert convert;
  if (key.baseConversion) {
    convert = [entire = key.convertEntireSelection, from = key.baseFrom,
               to = key.baseTo](std::string_view t) { return DisplayText(t, true, entire, from, to); };
  } else {
    convert = [entire = key.convertEntireSelection, currency = key.currency](std::string_view t) {
      return currency->Convert(t, entire);
    };
  }
  if (text.text.size() - text.offset >= kBackgroundConversionBytes) {
    // The label keeps what it shows until the result comes.
    pendingKey_ = key;
    if (conversion_ == nullptr) {
      conversion_ = new TBackgroundConversion(this);
      connect(conversion_, &TBackgroundConversion::Finished, this,
              &TDisplayRefresh::BackgroundConversionFinished);
    }
    conversion_->Start(std::move(text.text), text.offset, std::move(convert));
    return;
  }
  // The numbers or amounts converted. A conversion fails the same way for the same inputs, so its
  // "Error" is remembered like any result; running out of memory is not.
  TLabel::TCaptionText converted;
  try {
    converted.text = TSharedText(convert(text.text.View().substr(text.offset)));
  } catch (const std::bad_alloc&) {
    Show(ErrorCaption(), std::nullopt);
    return;
  } catch (...) {
    converted = ErrorCaption();
  }
  Show(std::move(converted), key);
}

void TDisplayRefresh::Captured(TSharedText entry, std::size_t prefixSize) {
  ForgetPreviousResult();
  label_->SetCaption(entry);
  // Without a prefix the label shows what a refresh without conversion would.
  if (prefixSize == 0) {
    labelKey_ = TKey{ClipboardChange()};
  } else {
    labelKey_.reset();
  }
  captured_ = TCapture{std::move(entry), prefixSize, ClipboardChange()};
}

std::uint64_t TDisplayRefresh::ClipboardChange() const {
  // Both counts only grow, so their sum moves on with either. The clipboard's own count has moved on
  // before any receiver of its change signal runs, whatever order they were connected in.
  return Clipboard().ChangeCount() + notifications_;
}

TDisplayRefresh::TKey TDisplayRefresh::KeyFor(const TDisplayInputs& inputs) const {
  TKey key{ClipboardChange()};
  if (inputs.baseConversion) {
    key.baseConversion = true;
    key.convertEntireSelection = inputs.convertEntireSelection;
    key.baseFrom = inputs.baseFrom;
    key.baseTo = inputs.baseTo;
  } else if (inputs.currency != nullptr) {
    key.convertEntireSelection = inputs.convertEntireSelection;
    key.currency = inputs.currency;
  }
  return key;
}

bool TDisplayRefresh::Reuses(const TKey& key) {
  if (pendingKey_ == key) {
    return true;  // its conversion is under way
  }
  CancelBackgroundConversion();
  if (labelKey_ == key) {
    return true;
  }
  if (previousKey_.has_value() && previousKey_->clipboardChange != key.clipboardChange) {
    ForgetPreviousResult();
  }
  if (labelKey_.has_value() && previousKey_ == key) {
    label_->SwapCaption(previousCaption_);
    std::swap(labelKey_, previousKey_);
    captured_.reset();
    return true;
  }
  return false;
}

TLabel::TCaptionText TDisplayRefresh::ClipboardText() {
  // The one the capture of this change read (no second transfer), else the one shown, else read now.
  std::optional<TCapture> captured = std::exchange(captured_, std::nullopt);
  if (captured.has_value() && captured->clipboardChange == ClipboardChange()) {
    return {std::move(captured->entry), captured->prefixSize};
  }
  if (std::optional<TLabel::TCaptionText> shown = ClipboardTextShown()) {
    return std::move(*shown);
  }
  return {TSharedText(readText_ ? readText_() : Clipboard().AsText()), 0};
}

std::optional<TLabel::TCaptionText> TDisplayRefresh::ClipboardTextShown() const {
  // A result made without conversion from this change's text is that text itself.
  const std::uint64_t change = ClipboardChange();
  const auto plainText = [change](const std::optional<TKey>& key) {
    return key.has_value() && !key->Converts() && key->clipboardChange == change;
  };
  if (plainText(labelKey_)) {
    return label_->CaptionText();
  }
  if (plainText(previousKey_)) {
    return TLabel::CaptionText(previousCaption_);
  }
  return std::nullopt;
}

void TDisplayRefresh::Show(TLabel::TCaptionText caption, std::optional<TKey> key) {
  KeepShownAsPrevious();
  label_->SetCaption(std::move(caption.text), caption.offset);
  labelKey_ = key;
}

void TDisplayRefresh::KeepShownAsPrevious() {
  if (labelKey_.has_value()) {
    // The result shown now becomes the previous one; the label's caption is replaced right after.
    label_->SwapCaption(previousCaption_);
    previousKey_ = labelKey_;
  } else {
    ForgetPreviousResult();
  }
  labelKey_.reset();
}

void TDisplayRefresh::ForgetPreviousResult() {
  previousKey_.reset();
  previousCaption_ = TLabel::TKeptCaption();  // its text's share released
}

void TDisplayRefresh::CancelBackgroundConversion() {
  if (pendingKey_.has_value()) {
    pendingKey_.reset();
    conversion_->Cancel();
  }
}

void TDisplayRefresh::BackgroundConversionFinished(TBackgroundConversion::Result caption) {
  if (!pendingKey_.has_value()) {
    return;
  }
  // Shown with the inputs it was made from: a clipboard change since then (live updates off) is
  // picked up by the next refresh, as after any other refresh.
  const TKey key = *std::exchange(pendingKey_, std::nullopt);
  KeepShownAsPrevious();
  if (caption != nullptr) {
    label_->SwapCaption(*caption);  // what it held before (nothing, or a dropped result) goes with it
  } else {
    label_->SetCaption(std::string("Error"));
  }
  labelKey_ = key;
}

}  // namespace sarvento
