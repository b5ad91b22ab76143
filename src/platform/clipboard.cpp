#include "platform/clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/picture.h"
#include "platform/sharedtext.h"
#include "platform/x11selection.h"

namespace sarvento {

namespace {

constexpr QLatin1String kTextPlain("text/plain");
constexpr QLatin1String kTextPlainUtf8("text/plain;charset=utf-8");

// The MIME type without blanks, in lower case: "text/plain; charset=UTF-8" -> "text/plain;charset=utf-8".
QString NormalisedType(const QString& type) {
  QString normal = type.toLower();
  normal.remove(QLatin1Char(' '));
  return normal;
}

bool IsTextType(const QString& type) {
  const QString normal = NormalisedType(type);
  // X11's string targets; Qt reports them as text/plain, but a backend may pass them through.
  return normal == kTextPlain || normal.startsWith(QLatin1String("text/plain;")) ||
         type == QLatin1String("UTF8_STRING") || type == QLatin1String("STRING") ||
         type == QLatin1String("TEXT");
}

// prefix, then bytes up to their first NUL, in one string made for large contents (ReservedText).
std::string UpToFirstNul(const QByteArray& bytes, std::string_view prefix = {}) {
  const void* nul = std::memchr(bytes.constData(), '\0', static_cast<std::size_t>(bytes.size()));
  const std::size_t length = nul != nullptr
                                 ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.constData())
                                 : static_cast<std::size_t>(bytes.size());
  std::string text = ReservedText(prefix.size() + length);
  text.append(prefix);
  text.append(bytes.constData(), length);
  return text;
}

// The clipboard's text as UTF-8 bytes, taken as they came wherever the offered type allows it: no
// detour through QString (which costs a conversion of the whole text and replaces invalid bytes).
// Each type is transferred at most once, through read(type).
template <typename Read>
QByteArray TextBytes(const QStringList& formats, const Read& read) {
  QString utf8Type;
  QString charsetType;
  bool plain = false;
  for (const QString& type : formats) {
    const QString normal = NormalisedType(type);
    if (normal == kTextPlainUtf8) {
      utf8Type = type;
    } else if (normal == kTextPlain) {
      plain = true;
    } else if (charsetType.isEmpty() && normal.startsWith(QLatin1String("text/plain;charset="))) {
      charsetType = type;
    }
  }
  if (!utf8Type.isEmpty()) {
    return read(utf8Type);
  }
  if (plain) {
    // In-process the bytes come as they were set. Qt's X11 clipboard hands over its UTF8_STRING and
    // STRING targets only through QString (invalid UTF-8 arrives replaced); another program's
    // UTF8_STRING is read past Qt (DirectText), so this way serves the rest, such as Latin-1 STRING.
    return read(QString(kTextPlain));
  }
  if (!charsetType.isEmpty()) {
    const QString charset = NormalisedType(charsetType).mid(int(qstrlen("text/plain;charset=")));
    QStringDecoder decoder(charset.toLatin1().constData());
    if (decoder.isValid()) {
      const QString text = decoder.decode(read(charsetType));
      if (!decoder.hasError()) {
        return text.toUtf8();
      }
    }
  }
  return {};
}

QByteArray EncodedPng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull() || !QImageWriter(&buffer, "png").write(image)) {
    return {};
  }
  return bytes;
}

// A bitmap offered on the clipboard. Every conversion happens only when a reader asks for it: the
// write itself costs nothing, however large the picture. It offers PNG (the bitmap's own bytes when it
// was PNG), the bitmap's own encoded type, and Qt's image type, from which Qt's platform clipboard
// offers every other type it can write.
class BitmapMimeData : public QMimeData {
 public:
  explicit BitmapMimeData(const TBitmap& bitmap) : bitmap_(bitmap) {
    bitmap_.ReleaseDecoded();  // shares the encoded bytes; pixels only when a reader wants them
    formats_ << QString::fromLatin1(kPngMimeType);
    const QString own = bitmap_.MimeType();
    if (!own.isEmpty() && own != QLatin1String(kPngMimeType)) {
      formats_ << own;
    }
    formats_ << QString::fromLatin1(kQtImageMimeType);
  }

  QStringList formats() const override { return formats_; }
  bool hasFormat(const QString& mimeType) const override { return formats_.contains(mimeType); }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    try {
      if (mimeType == QLatin1String(kQtImageMimeType)) {
        return bitmap_.Image();
      }
      if (mimeType == QLatin1String(kPngMimeType) && bitmap_.MimeType() != QLatin1String(kPngMimeType)) {
        if (png_.isEmpty()) {
          png_ = EncodedPng(bitmap_.Image());
        }
        return png_;
      }
      if (formats_.contains(mimeType)) {
        return bitmap_.Encoded();
      }
    } catch (const EInvalidGraphic&) {
      return {};
    }
    return QMimeData::retrieveData(mimeType, type);
  }

 private:
  TBitmap bitmap_;
  QStringList formats_;
  mutable QByteArray png_;
};

// What is known of the content of one clipboard change. Every read of X11 clipboard data blocks
// the window until the owner answers or the timeout passes, and the capture and the refresh after it
// read the same change several times: an owner that never answers must cost that wait once, not at
// each read.
struct ClipboardChange {
  std::uint64_t count = 0;
  const QMimeData* data = nullptr;
  std::optional<QStringList> formats;  // the offered types, asked for once
  QSet<QString> empty;                 // types that gave nothing: not asked for again
  bool unresponsive = false;           // a request timed out: the owner is not asked again
};

// Qt waits this long for an owner's answer (QXcbClipboard's fixed timeout is 5 s); an empty read that
// took most of it was a timeout, not an owner that has nothing.
constexpr qint64 kGivenUpMs = 4000;

// The answer of ask(), a request that blocks until the owner answers or Qt gives up on it; an empty
// answer that took most of Qt's timeout marks the owner as not answering.
template <typename Ask>
auto Asked(ClipboardChange& change, const Ask& ask) {
  QElapsedTimer timer;
  timer.start();
  auto answer = ask();
  if (answer.isEmpty() && timer.elapsed() >= kGivenUpMs) {
    change.unresponsive = true;
  }
  return answer;
}

class QtClipboard final : public TClipboard {
 public:
  QtClipboard(QClipboard* clipboard, QObject* parent) : TClipboard(parent), clipboard_(clipboard) {
    // dataChanged is the clipboard mode's change only, not the selection's.
    connect(clipboard_, &QClipboard::dataChanged, this, [this] { ContentChanged(); });
  }

  bool HasFormat(TClipboardFormat format) const override {
    const QStringList formats = Formats();
    switch (format) {
      case CF_TEXT:
        return std::any_of(formats.begin(), formats.end(), IsTextType);
      case CF_BITMAP:
        return !PreferredRasterMimeType(formats).isEmpty();
      case CF_METAFILEPICT:
      case CF_ENHMETAFILE:
        return formats.contains(QLatin1String(kSvgMimeType), Qt::CaseInsensitive);
    }
    return false;
  }

  QStringList Formats() const override {
    const QMimeData* data = MimeData();
    if (data == nullptr) {
      return {};
    }
    ClipboardChange& change = CurrentChange();
    if (!change.formats.has_value()) {
      if (change.unresponsive) {
        return {};
      }
      change.formats = Asked(change, [data] { return data->formats(); });
    }
    return *change.formats;
  }

  QByteArray Data(const QString& mimeType) const override {
    const QMimeData* data = MimeData();
    if (data == nullptr) {
      return {};
    }
    if (mimeType == QLatin1String(kQtImageMimeType)) {
      // Qt's in-process image has no bytes of its own; it is handed over as PNG.
      return data->hasImage() ? EncodedPng(qvariant_cast<QImage>(data->imageData())) : QByteArray();
    }
    return Read(*data, mimeType);
  }

  std::string AsText() const override { return PrefixedText({}); }

  std::string PrefixedText(std::string_view prefix) const override {
    const QMimeData* data = MimeData();
    if (data == nullptr) {
      return std::string(prefix);
    }
    const QStringList formats = Formats();
    if (std::optional<std::string> text = DirectText(formats, prefix)) {
      return std::move(*text);
    }
    return UpToFirstNul(TextBytes(formats, [&](const QString& type) { return Read(*data, type); }), prefix);
  }

  void SetAsText(std::string_view text) override {
    // The text ends at its first NUL, as the text format carries it.
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
      text = text.substr(0, nul);
    }
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    auto* data = new QMimeData;
    data->setData(kTextPlain, bytes);
    data->setData(kTextPlainUtf8, bytes);  // the same bytes, shared
    SetMimeData(data);
  }

  void Assign(const TBitmap& bitmap) override {
    SetMimeData(bitmap.Empty() ? new QMimeData : new BitmapMimeData(bitmap));
  }

  void Assign(const TMetafile& metafile) override {
    auto* data = new QMimeData;
    if (!metafile.Empty()) {
      data->setData(QLatin1String(kSvgMimeType), metafile.Data());
    }
    SetMimeData(data);
  }

 private:
  const QMimeData* MimeData() const { return clipboard_->mimeData(QClipboard::Clipboard); }

  void SetMimeData(QMimeData* data) {
    clipboard_->setMimeData(data, QClipboard::Clipboard);
    change_.reset();  // the program's own content, whether or not the change signal has come yet
  }

  ClipboardChange& CurrentChange() const {
    const QMimeData* data = MimeData();
    if (!change_.has_value() || change_->count != ChangeCount() || change_->data != data) {
      change_.emplace();
      change_->count = ChangeCount();
      change_->data = data;
    }
    return *change_;
  }

  // One type's bytes through Qt, asked for at most once per change when they are empty.
  QByteArray Read(const QMimeData& data, const QString& type) const {
    ClipboardChange& change = CurrentChange();
    if (change.unresponsive || change.empty.contains(type)) {
      return {};
    }
    QByteArray bytes = Asked(change, [&] { return data.data(type); });
    if (bytes.isEmpty()) {
      change.empty.insert(type);
    }
    return bytes;
  }

  // Another program's text on X11, read from it straight as UTF-8 bytes (x11selection.h): the way
  // through Qt costs a conversion to UTF-16 and back and replaces invalid bytes. Nothing when that
  // reader does not apply (another platform, the program's own content, no UTF-8 target) or fails;
  // Qt's way is taken then, unless the owner let the request time out (the prefix alone then).
  std::optional<std::string> DirectText(const QStringList& formats, std::string_view prefix) const {
    if (clipboard_->ownsClipboard() || CurrentChange().unresponsive) {
      return std::nullopt;
    }
    QByteArray target;
    for (const QString& type : formats) {
      const QString normal = NormalisedType(type);
      if (normal == kTextPlainUtf8) {
        target = type.toLatin1();
        break;
      }
      if (normal == kTextPlain) {
        target = "UTF8_STRING";  // Qt lists UTF8_STRING (and STRING) as text/plain
      }
    }
    if (target.isEmpty()) {
      return std::nullopt;
    }
    X11ClipboardRead read = ReadX11Clipboard(target.constData(), prefix);
    switch (read.status) {
      case X11ClipboardRead::kRead:
        return Truncated(std::move(read.text), prefix.size());
      case X11ClipboardRead::kTimedOut:
        CurrentChange().unresponsive = true;
        return std::string(prefix);
      case X11ClipboardRead::kUnavailable:
        break;
    }
    return std::nullopt;
  }

  // The text ends at its first NUL after the prefix.
  static std::string Truncated(std::string text, std::size_t from) {
    const std::size_t nul = text.find('\0', from);
    if (nul != std::string::npos) {
      text.resize(nul);
    }
    return text;
  }

  QClipboard* clipboard_;
  mutable std::optional<ClipboardChange> change_;
};

}  // namespace

TClipboard& Clipboard() {
  // Parented to the application, so it goes before the application's clipboard does; made again if a
  // later application asks for it.
  static QPointer<QtClipboard> instance;
  if (instance.isNull()) {
    if (qGuiApp == nullptr) {
      throw std::logic_error("The clipboard needs a QGuiApplication");
    }
    instance = new QtClipboard(QGuiApplication::clipboard(), qGuiApp);
  }
  return *instance;
}

}  // namespace sarvento
