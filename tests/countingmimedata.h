// Clipboard data that counts how often a reader took data out of it: a text shown again without a
// second transfer leaves the count where it was.
#pragma once

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace sarvento::testing {

class CountingMimeData : public QMimeData {
 public:
  mutable int retrievals = 0;

  // Puts text on the clipboard as another program would; the clipboard owns the returned data.
  static CountingMimeData* Offer(const QString& text) {
    auto* data = new CountingMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
    return data;
  }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    ++retrievals;
    return QMimeData::retrieveData(mimeType, type);
  }
};

}  // namespace sarvento::testing
