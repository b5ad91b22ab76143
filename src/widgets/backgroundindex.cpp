#include "widgets/backgroundindex.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <utility>

namespace sarvento {

TBackgroundIndex::TBackgroundIndex(QObject* parent) : QObject(parent) {
  connect(&watcher_, &QFutureWatcher<std::shared_ptr<TTextIndex>>::finished, this,
          &TBackgroundIndex::Deliver);
}

// A worker still indexing finishes into its own promise, which holds the text it reads; nothing of
// this object is touched by it.
TBackgroundIndex::~TBackgroundIndex() = default;

void TBackgroundIndex::Start(TSharedText text, std::size_t offset) {
  auto promise = std::make_shared<QPromise<std::shared_ptr<TTextIndex>>>();
  promise->start();
  // Watching the new future stops the finished signal of the one watched before.
  watcher_.setFuture(promise->future());
  running_ = true;
  data_ = text.View().data();
  offset_ = offset;
  QThreadPool::globalInstance()->start([promise, text = std::move(text), offset] {
    std::shared_ptr<TTextIndex> index;
    try {
      index = std::make_shared<TTextIndex>();
      index->Build(text.View().substr(offset));
    } catch (...) {
      index.reset();  // out of memory: the label indexes on its own thread when it next needs to
    }
    // The index refers to the bytes, which the label holds as long as it shows them.
    promise->addResult(std::move(index));
    promise->finish();
  });
}

bool TBackgroundIndex::Running(const TSharedText& text, std::size_t offset) const {
  return running_ && data_ == text.View().data() && offset_ == offset;
}

void TBackgroundIndex::Cancel() {
  if (running_) {
    watcher_.setFuture(QFuture<std::shared_ptr<TTextIndex>>());
    running_ = false;
  }
}

std::shared_ptr<TTextIndex> TBackgroundIndex::Wait() {
  std::shared_ptr<TTextIndex> index;
  if (running_) {
    QFuture<std::shared_ptr<TTextIndex>> future = watcher_.future();
    future.waitForFinished();
    if (future.resultCount() > 0) {
      index = future.result();
    }
    Cancel();
  }
  return index;
}

void TBackgroundIndex::Deliver() {
  const QFuture<std::shared_ptr<TTextIndex>> future = watcher_.future();
  if (!running_ || future.resultCount() == 0) {
    return;
  }
  running_ = false;
  std::shared_ptr<TTextIndex> index = future.result();
  watcher_.setFuture(QFuture<std::shared_ptr<TTextIndex>>());
  emit Finished(std::move(index));
}

}  // namespace sarvento
