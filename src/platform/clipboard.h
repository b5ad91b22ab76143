// The system clipboard, as one interface over the desktop's clipboard service.
//
// Everything above the platform layer reaches the clipboard only through TClipboard; today it is
// implemented on QClipboard (whose X11 backend sees every owner change); a Wayland data-control
// backend can stand behind the same interface later.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>

namespace sarvento {

class TBitmap;
class TMetafile;

enum TClipboardFormat {
  CF_TEXT,          // text/plain (UTF-8)
  CF_BITMAP,        // any raster image
  CF_METAFILEPICT,  // image/svg+xml
  CF_ENHMETAFILE,   // the same vector form
};

class TClipboard : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~TClipboard() override = default;

  // Whether the clipboard offers the format now. Looks at the offered types only: no data transfer.
  virtual bool HasFormat(TClipboardFormat format) const = 0;
  // Changes of the content seen so far. It has moved on before Changed() is emitted for a change.
  std::uint64_t ChangeCount() const { return changeCount_; }
  // The offered MIME types, without transferring data.
  virtual QStringList Formats() const = 0;
  // The raw bytes of one offered type; empty when it is not offered or cannot be had.
  virtual QByteArray Data(const QString& mimeType) const = 0;

  // The text as UTF-8 up to its first NUL byte; empty when there is none.
  virtual std::string AsText() const = 0;
  // prefix followed by AsText(), made in the same one copy of the clipboard's bytes: a large text is
  // not copied a second time to put a few bytes in front of it.
  virtual std::string PrefixedText(std::string_view prefix) const = 0;
  // Each of these replaces the whole clipboard content in one change.
  virtual void SetAsText(std::string_view text) = 0;
  virtual void Assign(const TBitmap& bitmap) = 0;      // offered as image/png
  virtual void Assign(const TMetafile& metafile) = 0;  // offered as image/svg+xml

 signals:
  // Emitted once for every change of the clipboard's content, whoever made it.
  void Changed();

 protected:
  // Counts a change and emits Changed(): what an implementation calls for each change.
  void ContentChanged() {
    ++changeCount_;
    emit Changed();
  }

 private:
  std::uint64_t changeCount_ = 0;
};

// The program's one clipboard object, on the system clipboard (QGuiApplication must exist).
TClipboard& Clipboard();

}  // namespace sarvento
