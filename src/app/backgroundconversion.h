// The number conversion of a large text, run on a worker thread so that the window keeps answering.
//
// Converting a clipboard text of a hundred MiB takes a few hundred milliseconds; done in the event
// loop it would freeze the window that long. The result comes back on the thread that started the
// conversion, through Finished().
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/image.h"
#include "platform/label.h"
#include "platform/scrollbox.h"
#include "platform/sharedtext.h"

namespace sarvento {

class TBackgroundConversion : public QObject {
  Q_OBJECT

 public:
  // The converted text as a caption ready for the display label (its lines indexed on the worker
  // too: a pass over a 100 MiB text is tens of milliseconds); null when the conversion failed (the
  // display then says "Error").
  using Result = std::shared_ptr<TLabel::TKeptCaption>;

  explicit TBackgroundConversion(QObject* parent = nullptr);
  ~TBackgroundConversion() override;

  // Starts DisplayText(text from offset on, conversion on, entireSelection, from, to) on a worker
  // thread. A conversion still running is superseded: its result is never delivered.
  void Start(TSharedText text, std::size_t offset, bool entireSelection, std::int32_t from, std::int32_t to);
  // The running conversion's result, if any, is not delivered.
  void Cancel();

 signals:
  void Finished(sarvento::TBackgroundConversion::Result caption);

 private:
  void Deliver();

  QFutureWatcher<Result> watcher_;
  bool running_ = false;
};

}  // namespace sarvento
