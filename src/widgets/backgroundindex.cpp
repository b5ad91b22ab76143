#include "widgets/backgroundindex.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <utility>

namespace sarvento {

TBackgroundIndex::TBackgroundIndex(QObject* parent) : QObject(parent) {
  connect(&watcher_, &QFutureWatcher<std::shared_ptr<TIndexedText>>::finished, this,
          &TBackgroundIndex::Deliver);
}

// A worker still indexing finishes into its own promise, which holds the text it reads; nothing of
// this object is touched by it.
TBackgroundIndex::~TBackgroundIndex() {
  if (stop_ != nullptr) {
    stop_->store(true);
  }
}

void TBackgroundIndex::Start(TSharedText text, std::size_t offset, std::optional<TWidthsRequest> widths,
                             bool index) {
  auto promise = std::make_shared<QPromise<std::shared_ptr<TIndexedText>>>();
  promise->start();
  // Watching the new future stops the finished signal of the one watched before.
  watcher_.setFuture(promise->future());
  if (stop_ != nullptr) {
    stop_->store(true);
  }
  stop_ = std::make_shared<std::atomic<bool>>(false);
  running_ = true;
  indexing_ = index;
  data_ = text.View().data();
  offset_ = offset;
  QThreadPool::globalInstance()->start(
      [promise, text = std::move(text), offset, widths = std::move(widths), index, stop = stop_] {
        auto made = std::make_shared<TIndexedText>();
        try {
          const std::string_view caption = text.View().substr(offset);
          if (index) {
            made->index = std::make_shared<TTextIndex>();
            made->index->Build(caption);
          }
          if (widths.has_value() && (widths->ascii || made->index == nullptr || !made->index->Ascii()) &&
              TLineWidths::ReadsAsText(caption)) {
            made->widths = std::make_shared<TLineWidths>(
                TLineWidths::Estimate(caption, widths->style, widths->segmentBytes, widths->cut, stop.get()));
          }
        } catch (...) {
          made.reset();  // out of memory: the label indexes on its own thread when it next needs to
        }
        // The index refers to the bytes, which the label holds as long as it shows them.
        promise->addResult(std::move(made));
        promise->finish();
      });
}

bool TBackgroundIndex::Running(const TSharedText& text, std::size_t offset) const {
  return running_ && data_ == text.View().data() && offset_ == offset;
}

void TBackgroundIndex::Cancel() {
  if (running_) {
    watcher_.setFuture(QFuture<std::shared_ptr<TIndexedText>>());
    running_ = false;
    stop_->store(true);
  }
}

std::shared_ptr<TIndexedText> TBackgroundIndex::Wait() {
  std::shared_ptr<TIndexedText> made;
  if (running_) {
    QFuture<std::shared_ptr<TIndexedText>> future = watcher_.future();
    future.waitForFinished();
    if (future.resultCount() > 0) {
      made = future.result();
    }
    Cancel();
  }
  return made;
}

void TBackgroundIndex::Deliver() {
  const QFuture<std::shared_ptr<TIndexedText>> future = watcher_.future();
  if (!running_ || future.resultCount() == 0) {
    return;
  }
  running_ = false;
  std::shared_ptr<TIndexedText> made = future.result();
  watcher_.setFuture(QFuture<std::shared_ptr<TIndexedText>>());
  emit Finished(std::move(made));
}

}  // namespace sarvento
