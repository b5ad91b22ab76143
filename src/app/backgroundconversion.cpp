#include "app/backgroundconversion.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <utility>

namespace sarvento {

TBackgroundConversion::TBackgroundConversion(QObject* parent) : QObject(parent) {
  connect(&watcher_, &QFutureWatcher<Result>::finished, this, &TBackgroundConversion::Deliver);
}

// A worker still converting finishes into its own promise, which the future shares; nothing of this
// object is touched by it.
TBackgroundConversion::~TBackgroundConversion() = default;

void TBackgroundConversion::Start(TSharedText text, std::size_t offset, TConvert convert) {
  // QThreadPool takes a copyable function; the promise is shared with it.
  auto promise = std::make_shared<QPromise<Result>>();
  promise->start();
  // Watching the new future stops the finished signal of the one watched before.
  watcher_.setFuture(promise->future());
  running_ = true;
  QThreadPool::globalInstance()->start(
      [promise, text = std::move(text), offset, convert = std::move(convert)] {
        Result result;
        try {
          result = std::make_shared<TLabel::TKeptCaption>(
              TLabel::Prepared(TSharedText(convert(text.View().substr(offset)))));
        } catch (...) {
          result.reset();  // any failure, out of memory included, shows as "Error"
        }
        promise->addResult(std::move(result));
        promise->finish();
      });
}

void TBackgroundConversion::Cancel() {
  if (running_) {
    watcher_.setFuture(QFuture<Result>());
    running_ = false;
  }
}

void TBackgroundConversion::Deliver() {
  const QFuture<Result> future = watcher_.future();
  if (!running_ || future.resultCount() == 0) {
    return;
  }
  running_ = false;
  Result result = future.result();
  watcher_.setFuture(QFuture<Result>());  // the future's result store lets go of the text
  emit Finished(std::move(result));
}

}  // namespace sarvento
