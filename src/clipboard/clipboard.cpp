#include "clipboard/clipboard.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "clipboard/clipboard_backends.h"
#include "clipboard/picture.h"
#include "clipboard/sharedtext.h"
#include "core/release.h"

namespace sarvento {

namespace {

constexpr QLatin1String kTextPlain("text/plain");
constexpr QLatin1String kTextPlainUtf8("text/plain;charset=utf-8");
constexpr QLatin1String kCharsetPrefix("text/plain;charset=");

// The MIME type without blanks, in lower case: "text/plain; charset=UTF-8" -> "text/plain;charset=utf-8".
QString NormalisedType(const QString& type) {
  QString normal = type.toLower();
  normal.remove(QLatin1Char(' '));
  return normal;
}

bool IsSvgType(const QString& type) {
  return type.compare(QLatin1String(kSvgMimeType), Qt::CaseInsensitive) == 0;
}

bool IsReadRasterType(const QString& type) {
  return type != QLatin1String(kQtImageMimeType) && IsRasterMimeType(type);
}

// How much a text type is preferred (lower is better), or -1 when it is not one this reads.
int TextRank(const QString& type) {
  const QString normal = NormalisedType(type);
  if (normal == kTextPlainUtf8) {
    return 0;
  }
  if (type == QLatin1String("UTF8_STRING")) {
    return 1;
  }
  if (normal == kTextPlain) {
    return 2;
  }
  if (normal.startsWith(kCharsetPrefix) && normal.size() > kCharsetPrefix.size()) {
    return 3;
  }
  if (type == QLatin1String("STRING")) {
    return 4;
  }
  return -1;
}

// The bytes of a text type as UTF-8; empty when they do not decode in the type's charset.
QByteArray TextAsUtf8(const QString& type, const QByteArray& bytes) {
  const QString normal = NormalisedType(type);
  if (type == QLatin1String("STRING")) {
    return QString::fromLatin1(bytes).toUtf8();  // X11's STRING is Latin-1
  }
  if (normal.startsWith(kCharsetPrefix) && normal != kTextPlainUtf8) {
    QStringDecoder decoder(normal.mid(kCharsetPrefix.size()).toLatin1().constData());
    if (!decoder.isValid()) {
      return {};
    }
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QByteArray() : text.toUtf8();
  }
  // Taken as they came: invalid UTF-8 is kept, not replaced.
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
          png_ = EncodePng(bitmap_.Image());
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

}  // namespace

// ---- TSnapshotBuilder ----

TSnapshotBuilder::TSnapshotBuilder(QStringList offered) : offered_(std::move(offered)) {
  snapshot_.formats = offered_;
  if (offered_.contains(SecretHintType())) {
    candidates_ << SecretHintType();
  } else {
    Advance();
  }
}

bool TSnapshotBuilder::IsTextType(const QString& type) {
  const QString normal = NormalisedType(type);
  return normal == kTextPlain || normal.startsWith(QLatin1String("text/plain;")) ||
         type == QLatin1String("UTF8_STRING") || type == QLatin1String("STRING") ||
         type == QLatin1String("TEXT");
}

const QString& TSnapshotBuilder::SecretHintType() {
  static const QString type = QStringLiteral("x-kde-passwordManagerHint");
  return type;
}

std::optional<QString> TSnapshotBuilder::Next() const {
  if (stage_ == Stage::kDone || candidates_.isEmpty()) {
    return std::nullopt;
  }
  return candidates_.front();
}

void TSnapshotBuilder::Take(const QByteArray& bytes) {
  if (stage_ == Stage::kDone || candidates_.isEmpty()) {
    return;
  }
  const QString type = candidates_.takeFirst();
  switch (stage_) {
    case Stage::kHint:
      snapshot_.secret = bytes.trimmed() == "secret";
      if (!bytes.isEmpty()) {
        snapshot_.data.insert(type, bytes);
      }
      candidates_.clear();
      break;
    case Stage::kText: {
      QByteArray text;
      try {
        text = TextAsUtf8(type, bytes);
      } catch (const std::bad_alloc&) {
        candidates_.prepend(type);
        TakeTooLarge(ClipboardLimit());
        return;
      }
      // Latin-1 and other charsets may take more room as UTF-8 than they came in.
      if (static_cast<std::size_t>(text.size()) > ClipboardLimit()) {
        candidates_.prepend(type);
        TakeTooLarge(ClipboardLimit());
        return;
      }
      // An empty text is no text: it would make an empty entry. NUL bytes are text like any other.
      if (!text.isEmpty()) {
        snapshot_.text = std::move(text);
        candidates_.clear();
      }
      break;
    }
    case Stage::kRaster:
    case Stage::kSvg:
      if (!bytes.isEmpty()) {
        snapshot_.data.insert(type, bytes);
        candidates_.clear();
      }
      break;
    case Stage::kDone:
      break;
  }
  if (candidates_.isEmpty()) {
    Advance();
  }
}

void TSnapshotBuilder::TakeTooLarge(std::size_t limit) {
  if (stage_ == Stage::kDone || candidates_.isEmpty()) {
    return;
  }
  candidates_.clear();
  switch (stage_) {
    case Stage::kText:
      snapshot_.textTooLarge = limit;
      break;
    case Stage::kRaster:
    case Stage::kSvg:
      // A picture is one content whatever its type: the vector form is not asked for either.
      snapshot_.pictureTooLarge = limit;
      stage_ = Stage::kSvg;
      break;
    case Stage::kHint:  // a hint is a word or two: one this large is no hint
    case Stage::kDone:
      break;
  }
  Advance();
}

void TSnapshotBuilder::Advance() {
  while (candidates_.isEmpty() && stage_ != Stage::kDone) {
    stage_ = static_cast<Stage>(static_cast<int>(stage_) + 1);
    switch (stage_) {
      case Stage::kText:
        for (const QString& type : offered_) {
          if (TextRank(type) >= 0) {
            candidates_ << type;
          }
        }
        std::stable_sort(candidates_.begin(), candidates_.end(),
                         [](const QString& a, const QString& b) { return TextRank(a) < TextRank(b); });
        break;
      case Stage::kRaster:
        for (const QString& type : offered_) {
          if (IsReadRasterType(type)) {
            candidates_ << type;
          }
        }
        // PNG first, as PreferredRasterMimeType chooses; the others in the owner's order.
        std::stable_partition(candidates_.begin(), candidates_.end(), [](const QString& type) {
          return type.compare(QLatin1String(kPngMimeType), Qt::CaseInsensitive) == 0;
        });
        break;
      case Stage::kSvg:
        for (const QString& type : offered_) {
          if (IsSvgType(type)) {
            candidates_ << type;
          }
        }
        break;
      case Stage::kHint:
      case Stage::kDone:
        break;
    }
  }
}

TClipboardSnapshot TSnapshotBuilder::Finish() {
  // What was read is in the snapshot: the text (which stands for every text type offered), and the
  // bytes of the one picture type and of the hint that gave any.
  const bool svgFound = std::any_of(snapshot_.data.keyBegin(), snapshot_.data.keyEnd(), IsSvgType);
  const auto notHad = [this, svgFound](const QString& type) {
    if (IsTextType(type)) {
      return snapshot_.text.isEmpty();
    }
    if (IsReadRasterType(type) || type == SecretHintType()) {
      return !snapshot_.data.contains(type);
    }
    return IsSvgType(type) && !svgFound;
  };
  snapshot_.formats.removeIf(notHad);
  stage_ = Stage::kDone;
  candidates_.clear();
  return std::move(snapshot_);
}

// ---- TSnapshotClipboard ----

bool TSnapshotClipboard::HasFormat(TClipboardFormat format) const {
  const QStringList& formats = snapshot_.formats;
  switch (format) {
    case CF_TEXT:
      return std::any_of(formats.begin(), formats.end(), TSnapshotBuilder::IsTextType);
    case CF_BITMAP:
      return !PreferredRasterMimeType(formats).isEmpty();
    case CF_METAFILEPICT:
    case CF_ENHMETAFILE:
      return std::any_of(formats.begin(), formats.end(), IsSvgType);
  }
  return false;
}

QStringList TSnapshotClipboard::Formats() const {
  return snapshot_.formats;
}

QByteArray TSnapshotClipboard::Data(const QString& mimeType) const {
  if (mimeType == QLatin1String(kQtImageMimeType)) {
    // Qt's in-process image has no bytes of its own; it is handed over as PNG, made when first asked.
    if (imagePng_.isEmpty() && !snapshot_.image.isNull()) {
      imagePng_ = EncodePng(snapshot_.image);
    }
    return imagePng_;
  }
  return snapshot_.data.value(mimeType);
}

std::string TSnapshotClipboard::TooLargeNote(TTooLarge kind) const {
  const std::size_t limit = kind == TTooLarge::kText ? snapshot_.textTooLarge : snapshot_.pictureTooLarge;
  return limit == 0 ? std::string() : sarvento::TooLargeNote(kind, limit);
}

std::string TSnapshotClipboard::AsText() const {
  return PrefixedText({});
}

std::string TSnapshotClipboard::PrefixedText(std::string_view prefix) const {
  if (!HasFormat(CF_TEXT)) {
    return std::string(prefix);
  }
  const QByteArray& bytes = snapshot_.text;
  const auto length = static_cast<std::size_t>(bytes.size());
  std::string text = ReservedText(prefix.size() + length);
  text.append(prefix);
  text.append(bytes.constData(), length);
  return text;
}

TSharedText TSnapshotClipboard::CapturedText(std::string_view prefix) const {
  const QByteArray& bytes = snapshot_.text;
  if (!HasFormat(CF_TEXT) || bytes.isEmpty()) {
    return TSharedText(PrefixedText(prefix));
  }
  const auto length = static_cast<std::size_t>(bytes.size());
  // data_ptr() hands out the array's own pointer, without a copy: it is only read here.
  const auto front = static_cast<std::size_t>(const_cast<QByteArray&>(bytes).data_ptr().freeSpaceAtBegin());
  // The room in front of the text is written once: by the first capture of this snapshot, while the
  // snapshot alone holds the block (so no earlier entry shows those bytes). A later capture with the
  // same prefix shares it; one with another prefix gets a copy.
  const bool claimable = !frontPrefix_.has_value() && bytes.isDetached() && front >= prefix.size();
  if (!claimable && frontPrefix_ != prefix) {
    return TSharedText(PrefixedText(prefix));
  }
  char* start = const_cast<char*>(bytes.constData()) - prefix.size();
  if (claimable) {
    std::copy(prefix.begin(), prefix.end(), start);
    frontPrefix_ = std::string(prefix);
  }
  // A large text's block goes back to the system away from the event loop, whoever lets go of it last.
  std::shared_ptr<const QByteArray> owner(new QByteArray(bytes), [](const QByteArray* held) {
    std::unique_ptr<const QByteArray> block(held);
    if (static_cast<std::size_t>(block->size()) >= kReleaseElsewhereBytes) {
      ReleaseElsewhere(std::move(block));
    }
  });
  return TSharedText(std::move(owner), std::string_view(start, prefix.size() + length));
}

void TSnapshotClipboard::SetAsText(std::string_view text) {
  // Written whole, NUL bytes included: what was captured goes back as it came.
  const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  auto* data = new QMimeData;
  data->setData(kTextPlain, bytes);
  data->setData(kTextPlainUtf8, bytes);  // the same bytes, shared
  TClipboardSnapshot written;
  written.formats = data->formats();
  written.text = bytes;
  Write(data, std::move(written));
}

void TSnapshotClipboard::Assign(const TBitmap& bitmap) {
  TClipboardSnapshot written;
  if (bitmap.Empty()) {
    Write(new QMimeData, std::move(written));
    return;
  }
  // Read back as the very bytes written, so that a recall of it writes them again.
  written.formats << bitmap.MimeType();
  written.data.insert(bitmap.MimeType(), bitmap.Encoded());
  Write(new BitmapMimeData(bitmap), std::move(written));
}

void TSnapshotClipboard::Assign(const TMetafile& metafile) {
  auto* data = new QMimeData;
  TClipboardSnapshot written;
  if (!metafile.Empty()) {
    data->setData(QLatin1String(kSvgMimeType), metafile.Data());
    written.formats << QLatin1String(kSvgMimeType);
    written.data.insert(QLatin1String(kSvgMimeType), metafile.Data());
  }
  Write(data, std::move(written));
}

void TSnapshotClipboard::Announce(TClipboardSnapshot snapshot) {
  Install(std::move(snapshot));
  ContentChanged();
}

void TSnapshotClipboard::Install(TClipboardSnapshot snapshot) {
  // Content let go is said once per change, on standard error too: the window shows only the note.
  for (const auto& [kind, limit] : {std::pair{TTooLarge::kText, snapshot.textTooLarge},
                                    std::pair{TTooLarge::kPicture, snapshot.pictureTooLarge}}) {
    if (limit != 0) {
      std::fprintf(stderr, "Sarvento: %s.\n", sarvento::TooLargeNote(kind, limit).c_str());
    }
  }
  std::size_t held = static_cast<std::size_t>(snapshot_.text.size());
  for (const QByteArray& bytes : std::as_const(snapshot_.data)) {
    held += static_cast<std::size_t>(bytes.size());
  }
  if (held >= kReleaseElsewhereBytes) {
    ReleaseElsewhere(std::exchange(snapshot_, std::move(snapshot)));
  } else {
    snapshot_ = std::move(snapshot);
  }
  imagePng_.clear();
  frontPrefix_.reset();
}

namespace {

std::atomic<std::size_t> theClipboardLimit{kDefaultClipboardLimit};

QPointer<TClipboard>& TestClipboard() {
  static QPointer<TClipboard> clipboard;
  return clipboard;
}

}  // namespace

std::size_t ClipboardLimit() {
  return theClipboardLimit.load(std::memory_order_relaxed);
}

void SetClipboardLimit(std::size_t bytes) {
  theClipboardLimit.store(bytes, std::memory_order_relaxed);
}

void SetClipboardForTesting(TClipboard* clipboard) {
  TestClipboard() = clipboard;
}

TClipboard& Clipboard() {
  if (!TestClipboard().isNull()) {
    return *TestClipboard();
  }
  // Parented to the application, so it goes before the application's clipboard does; made again if a
  // later application asks for it.
  static QPointer<TSnapshotClipboard> instance;
  if (instance.isNull()) {
    if (qGuiApp == nullptr) {
      throw std::logic_error("The clipboard needs a QGuiApplication");
    }
    // Data-control wherever the compositor offers it, also under Xwayland: the compositors that offer
    // it hand the clipboard to X11 programs only while one of them has the focus.
    instance = NewWaylandClipboard(qGuiApp);
    if (instance.isNull()) {
      instance = NewX11Clipboard(QGuiApplication::clipboard(), qGuiApp);
    }
    if (instance.isNull()) {
      const bool wayland = QGuiApplication::platformName() == QLatin1String("wayland");
      instance =
          NewQtClipboard(QGuiApplication::clipboard(),
                         wayland ? QtSelectionReports::kRepeated : QtSelectionReports::kEachAChange, qGuiApp);
      // A Wayland program learns of the clipboard only while it has the keyboard focus.
      static bool warned = false;
      if (wayland && !warned) {
        warned = true;
        std::fputs(
            "Sarvento: this Wayland desktop offers no background clipboard access (no data-control "
            "protocol, no X11): copies are seen only while the Sarvento window is active.\n",
            stderr);
      }
    }
  }
  return *instance;
}

}  // namespace sarvento
