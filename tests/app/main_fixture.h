// A fresh program for each main-window test: the forms created on a temporary settings directory (the
// dialogs on their first use), the dialogs answered in-process, the clipboard emptied before and after.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/history.h"
#include "app/mainwindow.h"
#include "clipboard/clipboard.h"
#include "widgets/dialogs.h"
#include "widgets/image.h"
#include "widgets/label.h"
#include "widgets/memo.h"
#include "widgets/scrollbox.h"

namespace sarvento::testing {

// Gives a test clipboard writers and readers, lookups of the main window's controls by object
// name, and a base class that runs the program around the test. SetUp installs hooks that record
// dialogs, error boxes and font requests in members, so it comes before any form exists. A test
// may then write the settings file, and must do so before Start if the start is to read it;
// afterwards it acts through the global FormBases. TearDown destroys the forms and takes the hooks
// away again.
inline constexpr char kExecutable[] = "/usr/bin/sarvento";

inline QByteArray PngBytes(int width, int height, QColor colour = Qt::red) {
  QImage image(width, height, QImage::Format_RGB32);
  // A new QImage has undefined pixels, so the fill is what makes the bytes the same on each call.
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// arg replaces every occurrence of its place marker, so SvgBytes(3, 2) gives both the svg and the
// rect a width of 3 and a height of 2.
inline QByteArray SvgBytes(int width, int height) {
  return QStringLiteral(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
             "<rect width=\"%1\" height=\"%2\" fill=\"blue\"/></svg>")
      .arg(width)
      .arg(height)
      .toUtf8();
}

// Replaces the clipboard's content by the given MIME types and bytes, in one change.
inline void PutOnClipboard(std::initializer_list<std::pair<const char*, QByteArray>> types) {
  auto* data = new QMimeData;
  for (const auto& [type, bytes] : types) {
    data->setData(QString::fromLatin1(type), bytes);
  }
  // The clipboard takes ownership of data, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
}

inline void PutText(std::string_view text) {
  Clipboard().SetAsText(text);
}

inline QStringList ClipboardTypes() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr ? data->formats() : QStringList();
}

// A control or menu entry of the main window, found by its object name.
template <typename T = QAction>
T* Control(const char* name) {
  T* control = FormBases != nullptr ? FormBases->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  if (control == nullptr) {
    // A fatal assertion cannot stand in a function that returns a value, so the failure is only
    // recorded and the caller still gets null.
    ADD_FAILURE() << "the main window has no " << name;
  }
  return control;
}

// Chooses a menu entry as a click on it does: a check-mark entry's mark moves, then its handler runs.
inline void Trigger(const char* name) {
  Control(name)->trigger();
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    directory_ = std::filesystem::path(temp_.path().toStdString());
    QGuiApplication::clipboard()->clear();
    SetModalHook([this](QDialog& dialog) {
      modalDialogs_.push_back(&dialog);
      // A window has no handle until its native window is created, hence the null check before
      // asking for visibility. Both vectors grow together: index i in each describes the same
      // dialog.
      mainVisibleAtModal_.push_back(FormBases != nullptr && FormBases->windowHandle() != nullptr &&
                                    FormBases->windowHandle()->isVisible());
      // modalAnswer_ is looked up when the dialog opens, so a test may set or change it after
      // Start.
      return modalAnswer_ ? modalAnswer_(dialog) : mrOk;
    });
    SetErrorBoxHook([this](const QString& text) { errors_.push_back(text.toStdString()); });
    SetFontDialogHook([this](const QFont& initial) {
      fontPresets_.push_back(initial);
      return fontAnswer_;
    });
  }

  void TearDown() override {
    // The forms go while the hooks are still set, so a dialog or error box raised by their end
    // would still be answered in-process.
    DestroyForms();
    SetSettingsReadHook(nullptr);
    SetModalHook(nullptr);
    SetErrorBoxHook(nullptr);
    SetFontDialogHook(nullptr);
    QGuiApplication::clipboard()->clear();
  }

  std::filesystem::path SettingsPath() const { return directory_ / "sarvento.ini"; }

  void WriteSettings(std::string_view text) const {
    std::ofstream out(SettingsPath(), std::ios::binary);
    out << text;
  }

  std::string SettingsText() const {
    std::ifstream in(SettingsPath(), std::ios::binary);
    std::ostringstream text;
    // A missing or empty file gives an empty string here, not an error.
    text << in.rdbuf();
    return text.str();
  }

  void Start() { CreateForms(directory_, kExecutable); }

  // Valid only between Start and DestroyForms, as the pointer is followed without a check.
  TFormBases& Form() const { return *FormBases; }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::istringstream log(Control<TMemo>("Memo1")->Text());
    // A final line break adds no empty line: "a\nb\n" gives two lines, and an empty log gives
    // none.
    for (std::string line; std::getline(log, line);) {
      lines.push_back(line);
    }
    return lines;
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> texts;
    for (int i = 0; i < Control<THistoryList>("ListBox1")->count(); ++i) {
      texts.emplace_back(Control<THistoryList>("ListBox1")->Entry(i)->Text());
    }
    return texts;
  }

  std::string_view Caption() const { return Control<TLabel>("Label1")->Caption(); }
  // isHidden asks for the widget's own state; isVisible would be false for any child while the
  // window itself is not shown.
  bool LabelShown() const { return !Control<TLabel>("Label1")->isHidden(); }
  bool ImageShown() const { return !Control<TImage>("Image1")->isHidden(); }

  QTemporaryDir temp_;
  std::filesystem::path directory_;
  std::vector<QDialog*> modalDialogs_;
  std::vector<bool> mainVisibleAtModal_;
  std::function<int(QDialog&)> modalAnswer_;
  std::vector<std::string> errors_;
  std::vector<QFont> fontPresets_;
  std::optional<QFont> fontAnswer_;
};

// Settings that keep captures free of a date/time prefix.
inline constexpr char kNoPrefix[] = "[General]\nIncludeDateTime=0\n";

}  // namespace sarvento::testing
