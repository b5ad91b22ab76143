// The display's image control, for bitmaps and vector pictures.
#pragma once

#include <QSize>
#include <QWidget>

#include "clipboard/picture.h"

namespace sarvento {

// Shows a TPicture: at its own size (AutoSize), or scaled to the control without keeping proportions
// (Stretch), or at its own size at the top left.
class TImage : public QWidget {
  Q_OBJECT

 public:
  explicit TImage(QWidget* parent = nullptr);

  TPicture& Picture();
  const TPicture& Picture() const;
  // Call after changing Picture() so the control resizes (AutoSize) and repaints.
  void PictureChanged();

  void SetStretch(bool stretch);
  bool Stretch() const { return stretch_; }
  void SetAutoSize(bool autoSize);
  bool AutoSize() const { return autoSize_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TPicture picture_;
  bool stretch_ = false;
  bool autoSize_ = true;
};

}  // namespace sarvento
