// The line index of a large caption, made on a worker thread so that the window keeps answering.
//
// One pass over a text of 100 MiB takes from 50 ms to a few hundred on a loaded machine: done when
// the caption is set, it holds the event loop that long. A view that shows the text's first lines
// needs only those; the whole index (the line count, the longest line) comes back through Finished()
// on the thread that started it, with the estimated widths of the lines when they were asked for and
// the text is not all ASCII in a font that draws ASCII on one grid.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <atomic>
#include <cstddef>
#include <memory>

#include <optional>

#include "clipboard/sharedtext.h"
#include "widgets/linewidths.h"
#include "widgets/textindex.h"

namespace sarvento {

// What a worker made of a text: its index (unless only the widths were asked for) and its lines'
// widths (when asked for and needed).
struct TIndexedText {
  std::shared_ptr<TTextIndex> index;
  std::shared_ptr<TLineWidths> widths;
};

// How to estimate the widths of a text's lines: the view's style and segments.
struct TWidthsRequest {
  TLayoutStyle style;
  std::size_t segmentBytes = 0;
  TSegmentCut cut = TSegmentCut::kCluster;
  // Whether a text of ASCII alone is estimated too (in a font that does not draw it on one grid).
  bool ascii = false;
};

class TBackgroundIndex : public QObject {
  Q_OBJECT

 public:
  explicit TBackgroundIndex(QObject* parent = nullptr);
  ~TBackgroundIndex() override;

  // Starts indexing text from byte `offset` on, and estimating its lines' widths when `widths` is
  // given; with `index` false, only the widths. What is still being made is never delivered. The index
  // refers to the shared bytes, which never move.
  void Start(TSharedText text, std::size_t offset, std::optional<TWidthsRequest> widths, bool index = true);
  // Whether anything is being made of this very text from this byte.
  bool Running(const TSharedText& text, std::size_t offset) const;
  bool Running() const { return running_; }
  // Whether what is being made includes the index.
  bool Indexing() const { return running_ && indexing_; }
  // What runs is not delivered, and the widths being estimated are given up.
  void Cancel();
  // Waits for what runs and hands it over (it is then not delivered); null when nothing runs or the
  // index could not be made.
  std::shared_ptr<TIndexedText> Wait();

 signals:
  // Null when the index could not be made (out of memory).
  void Finished(std::shared_ptr<sarvento::TIndexedText> made);

 private:
  void Deliver();

  QFutureWatcher<std::shared_ptr<TIndexedText>> watcher_;
  bool running_ = false;
  bool indexing_ = false;
  const char* data_ = nullptr;
  // Set when what runs is no longer wanted: the estimate of the widths stops early.
  std::shared_ptr<std::atomic<bool>> stop_;
  std::size_t offset_ = 0;
};

}  // namespace sarvento
