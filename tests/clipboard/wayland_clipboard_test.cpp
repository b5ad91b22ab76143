// What the Wayland clipboard offers for the program's own writes, and when two selections hold the same
// content (the compositor's repeated announcement of one selection adds no change).
#include "clipboard/clipboard_wayland.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <utility>
#include <vector>

#include "clipboard/picture.h"

namespace sarvento {
namespace {

using Offer = QList<QPair<QString, QByteArray>>;

// The order of the entries matters, because lists compare element by element. Only STRING takes
// the second argument; the other four types share the UTF-8 bytes.
Offer TextOffer(const QByteArray& utf8, const QByteArray& latin1) {
  return {{"text/plain;charset=utf-8", utf8},
          {"text/plain", utf8},
          {"UTF8_STRING", utf8},
          {"TEXT", utf8},
          {"STRING", latin1}};
}

TEST(WaylandClipboardTest, OwnWritesOfferTheTextTypesAndThePictureTypes) {
  struct Case {
    const char* what;
    std::vector<std::pair<QString, QByteArray>> written;
    Offer expected;
  };
  static const char kPng[] = "\x89PNG\r\n\x1a\nbytes";
  // An array rather than a pointer, so that sizeof counts the bytes: 14 with the terminating zero,
  // 13 without it.
  const QByteArray png(kPng, sizeof kPng - 1);
  const QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  // The literals are split before "e" because a hex escape takes in every hex digit after it, so
  // "\x9fe" would be read as one oversized character.
  const std::vector<Case> cases = {
      {"ASCII text: the same bytes under every type",
       {{"text/plain", "0x1F ff"}, {"text/plain;charset=utf-8", "0x1F ff"}},
       TextOffer("0x1F ff", "0x1F ff")},
      {"Latin-1 letters: STRING carries them as Latin-1",
       {{"text/plain",
         "Gr\xc3\xbc\xc3\x9f"
         "e"},
        {"text/plain;charset=utf-8",
         "Gr\xc3\xbc\xc3\x9f"
         "e"}},
       TextOffer("Gr\xc3\xbc\xc3\x9f"
                 "e",
                 "Gr\xfc\xdf"
                 "e")},
      {"a picture as PNG: Qt's in-process image is left out",
       {{"image/png", png}, {kQtImageMimeType, "not bytes"}},
       {{"image/png", png}}},
      {"a vector picture as SVG", {{"image/svg+xml", svg}}, {{"image/svg+xml", svg}}},
      {"nothing: an empty selection", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so that no type set by an earlier case ends up in the offer.
    QMimeData data;
    for (const auto& [type, bytes] : c.written) {
      data.setData(type, bytes);
    }
    // Comparing the whole list also catches an extra type, such as Qt's in-process image next to
    // the PNG.
    EXPECT_EQ(DataControlOffer(data), c.expected);
  }
}

}  // namespace
}  // namespace sarvento
