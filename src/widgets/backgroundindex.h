// The line index of a large caption, made on a worker thread so that the window keeps answering.
//
// One pass over a text of 100 MiB takes from 50 ms to a few hundred on a loaded machine: done when
// the caption is set, it holds the event loop that long. A view that shows the text's first lines
// needs only those; the whole index (the line count, the longest line) comes back through Finished()
// on the thread that started it.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <cstddef>
#include <memory>

#include "clipboard/sharedtext.h"
#include "widgets/textindex.h"

namespace sarvento {

class TBackgroundIndex : public QObject {
  Q_OBJECT

 public:
  explicit TBackgroundIndex(QObject* parent = nullptr);
  ~TBackgroundIndex() override;

  // Starts indexing text from byte `offset` on; an index still being made is never delivered. The
  // index refers to the shared bytes, which never move.
  void Start(TSharedText text, std::size_t offset);
  // Whether an index is being made of this very text from this byte.
  bool Running(const TSharedText& text, std::size_t offset) const;
  bool Running() const { return running_; }
  // The running index is not delivered.
  void Cancel();
  // Waits for the running index and hands it over (it is then not delivered); null when none runs
  // or it could not be made.
  std::shared_ptr<TTextIndex> Wait();

 signals:
  void Finished(std::shared_ptr<sarvento::TTextIndex> index);

 private:
  void Deliver();

  QFutureWatcher<std::shared_ptr<TTextIndex>> watcher_;
  bool running_ = false;
  const char* data_ = nullptr;
  std::size_t offset_ = 0;
};

}  // namespace sarvento
