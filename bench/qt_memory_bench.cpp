// Figures 5 and 6: the resident memory that the history costs, in-process on the offscreen platform
// (whose clipboard lives in this process), read from /proc/self/statm before and after the captures.
//
// Figure 5: 100 captures of distinct 3840 x 2160 screenshot-like PNGs with "Store Graphics in List
// Items" on and the limit at 100; the growth against the raw pixel bytes of the 100 pictures, and the
// time each recall takes (a click on the entry, then a reader taking the picture from the clipboard).
// Figure 6: 200 captures of distinct 1 MiB texts; the growth against the bytes of text that the log and
// the list hold. The inputs are made before the first reading of the memory, so only the program's
// own memory is counted.
//
// Options: --pictures N (default 100), --texts N (default 200).
#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <malloc.h>

#include "app/history.h"
#include "clipboard/clipboard.h"
#include "qt_bench_app.h"
#include "screenshot.h"
#include "widgets/memo.h"

namespace {

using namespace sarvento;
using namespace sarvento::bench;

constexpr double kMiB = 1024.0 * 1024.0;

void TextFigure(int texts, int limit) {
  std::vector<std::string> inputs;
  inputs.reserve(static_cast<std::size_t>(texts));
  for (int i = 0; i < texts; ++i) {
    inputs.push_back(LogText(std::size_t{1} << 20, static_cast<std::uint32_t>(1000 + i)));
  }
  Forms forms("MaxListItems=" + std::to_string(limit) + "\nIncludeDateTime=1\n");
  Clipboard().SetAsText("warm-up");
  QCoreApplication::processEvents();
  FormBases->ClearHistory1Click();
  malloc_trim(0);
  const std::int64_t before = ResidentBytes();
  for (const std::string& text : inputs) {
    Clipboard().SetAsText(text);
    QCoreApplication::processEvents();
  }
  Clipboard().SetAsText("");  // the last input leaves the clipboard; the empty text adds an entry of its own
  QCoreApplication::processEvents();
  const std::int64_t growth = ResidentBytes() - before;

  double held =
      static_cast<double>(Control<TMemo>("Memo1")->Text().size());  // every entry text and its line break
  for (int i = 0; i < Control<THistoryList>("ListBox1")->count(); ++i) {
    held += static_cast<double>(Control<THistoryList>("ListBox1")->Entry(i)->Text().size());
  }
  const double ratio = static_cast<double>(growth) / held;
  std::printf("%d captures of 1 MiB, limit %d: resident growth %.1f MiB, log %zu lines, list %d entries\n",
              texts, limit, static_cast<double>(growth) / kMiB, Control<TMemo>("Memo1")->LineCount(),
              Control<THistoryList>("ListBox1")->count());
  Figure("6",
         std::to_string(texts) + " captures of distinct 1 MiB texts, limit " + std::to_string(limit) +
             ": resident memory growth",
         Format("%.1f MiB", static_cast<double>(growth) / kMiB),
         Format("text held by log and list %.1f MiB", held / kMiB), Format("%.2f x", ratio), "<= 1.5 x",
         ratio <= 1.5);
}

QByteArray Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "png").write(image);
  return bytes;
}

void PictureFigure(int pictures) {
  std::vector<QByteArray> pngs;
  double pngBytes = 0;
  for (int i = 0; i < pictures; ++i) {
    pngs.push_back(Png(ScreenshotLikeImage(static_cast<std::uint32_t>(2000 + i))));
    pngBytes += static_cast<double>(pngs.back().size());
  }
  // The baseline of the recall: what decoding one of them costs.
  double decode = 0;
  {
    const double start = WallSeconds();
    QBuffer buffer(&pngs.front());
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QImage image = reader.read();
    decode = WallSeconds() - start;
  }

  Forms forms("MaxListItems=100\nStoreGraphicsinListItems=1\nIncludeDateTime=1\n");
  // A first picture loads the image plugins and sizes the display before the first reading.
  PutOnClipboard("image/png", Png(ScreenshotLikeImage(1, 640, 360)));
  FormBases->ClearHistory1Click();
  malloc_trim(0);
  const std::int64_t before = ResidentBytes();
  for (const QByteArray& png : pngs) {
    PutOnClipboard("image/png", png);
  }
  Clipboard().SetAsText("");
  QCoreApplication::processEvents();
  const std::int64_t growth = ResidentBytes() - before;
  const double raw = static_cast<double>(pictures) * 3840.0 * 2160.0 * 4.0;

  // Recall of each stored picture: the user's click puts it on the clipboard, and a program that pastes
  // reads it as PNG.
  double worst = 0;
  double total = 0;
  int recalled = 0;
  for (int i = 0; i < Control<THistoryList>("ListBox1")->count(); ++i) {
    const THistoryItem* entry = Control<THistoryList>("ListBox1")->Entry(i);
    if (entry == nullptr || entry->Picture() == nullptr) {
      continue;
    }
    const double start = WallSeconds();
    Control<THistoryList>("ListBox1")->SetItemIndex(i);
    FormBases->ListBox1Click();
    const QByteArray pasted = Clipboard().Data(QStringLiteral("image/png"));
    const double took = WallSeconds() - start;
    if (pasted.isEmpty()) {
      std::printf("recall of entry %d gave no PNG\n", i);
      worst = 1e9;
    }
    worst = std::max(worst, took);
    total += took;
    ++recalled;
    QCoreApplication::processEvents();
  }
  std::printf(
      "%d captures of 3840x2160 PNGs (%.1f MiB of PNG in all): resident growth %.1f MiB; %d recalls, "
      "mean %.2f ms\n",
      pictures, pngBytes / kMiB, static_cast<double>(growth) / kMiB, recalled,
      recalled > 0 ? total / recalled * 1e3 : 0.0);
  Figure("5",
         std::to_string(pictures) +
             " captures of distinct 3840x2160 screenshots, stored, limit 100: resident growth",
         Format("%.1f MiB", static_cast<double>(growth) / kMiB), Format("raw pixels %.0f MiB", raw / kMiB),
         Format("%.3f x", static_cast<double>(growth) / raw), "<= 0.25 x",
         static_cast<double>(growth) <= 0.25 * raw);
  Figure("5",
         "recall of a stored picture, slowest of " + std::to_string(recalled) + " (click to PNG read back)",
         Format("%.2f ms", worst * 1e3), Format("PNG decode %.1f ms", decode * 1e3),
         Format("%.3f x", worst / decode), "<= 150 ms", recalled > 0 && worst <= 0.150);
}

}  // namespace

int main(int argc, char** argv) {
  int pictures = 100;
  int texts = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--pictures") == 0) {
      pictures = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--texts") == 0) {
      texts = std::atoi(argv[i + 1]);
    }
  }
  auto app = MakeApplication(argc, argv);
  // Texts first, while the process has not yet handled pictures of 32 MiB.
  if (texts > 0) {
    TextFigure(texts, 5);
    TextFigure(texts, 100);
  }
  if (pictures > 0) {
    PictureFigure(pictures);
  }
  return 0;
}
