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
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "clipboard/sharedtext.h"
#include "widgets/image.h"
#include "widgets/label.h"
#include "widgets/scrollbox.h"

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

  // What the worker makes of the text: the display text, or an exception for "Error". It runs on the
  // worker thread, so it may touch nothing but what it owns or shares read-only.
  using TConvert = std::function<std::string(std::string_view text)>;

  // Starts convert(text from offset on) on a worker thread. A conversion still running is
  // superseded: its result is never delivered.
  void Start(TSharedText text, std::size_t offset, TConvert convert);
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
