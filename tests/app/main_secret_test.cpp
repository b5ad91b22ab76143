// Content that a password manager marks as a secret: the label shows a mask whatever the options, and
// nothing of it reaches the log, the list or the history hint; the next plain content is captured as
// usual.
#include <QAccessible>

#include "core/secretmask.h"
#include "main_fixture.h"

namespace sarvento::testing {
namespace {

const QByteArray kSecret = "ff 10 hunter2";

class SecretTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    WriteSettings(
        "[General]\nFontName=A\nIncludeDateTime=0\nMaxListItems=10\nConvertEntireSelection=1\n"
        "StoreGraphicsinListItems=1\n");
    Start();
    PutText("before");
    ASSERT_EQ(Entries(), std::vector<std::string>{"before"});
  }

  // Nothing but the mask shows the secret, and only the label shows that.
  void ExpectKeptNowhere() const {
    EXPECT_EQ(LogLines(), std::vector<std::string>{"before"});
    EXPECT_EQ(Entries(), std::vector<std::string>{"before"});
    EXPECT_EQ(Form().HistoryHint(), "before");
    EXPECT_EQ(Control<THistoryList>("ListBox1")->toolTip().indexOf(QString::fromUtf8(kSecret)), -1);
  }
};

TEST_F(SecretTest, MaskedInEveryViewAndKeptNowhere) {
  struct Case {
    const char* name;
    std::initializer_list<std::pair<const char*, QByteArray>> offer;
  };
  const std::string mask = SecretMask();
  for (const Case& c : {Case{"text", {{"text/plain", kSecret}, {"x-kde-passwordManagerHint", "secret"}}},
                        Case{"text beside a picture",
                             {{"text/plain", kSecret},
                              {"image/png", PngBytes(3, 2)},
                              {"x-kde-passwordManagerHint", "secret"}}}}) {
    SCOPED_TRACE(c.name);
    PutOnClipboard(c.offer);
    EXPECT_EQ(Caption(), mask);
    EXPECT_TRUE(LabelShown());
    EXPECT_FALSE(ImageShown());
    ExpectKeptNowhere();
    // Converted, the secret would show its numbers: the conversion shows the mask too, and so does
    // every refresh after it.
    Trigger("BaseConversion1");
    EXPECT_EQ(Caption(), mask);
    Trigger("ConvertEntireSelection1");
    EXPECT_EQ(Caption(), mask);
    Trigger("ConvertEntireSelection1");
    Trigger("BaseConversion1");
    Form().FormActivate();
    EXPECT_EQ(Caption(), mask);
    ExpectKeptNowhere();
  }

  // The next plain text is captured as usual, and no refresh brings back the mask or the secret.
  PutText("ff");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"before", "ff"}));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"before", "ff"}));
  EXPECT_EQ(Caption(), "ff");
  Trigger("BaseConversion1");
  EXPECT_EQ(Caption(), "255");
  Trigger("BaseConversion1");
  EXPECT_EQ(Caption(), "ff");
}

TEST_F(SecretTest, ShownMaskedAtStartUp) {
  DestroyForms();
  PutOnClipboard({{"text/plain", "pw"}, {"x-kde-passwordManagerHint", "secret"}});
  Start();
  EXPECT_EQ(Caption(), SecretMask());
  EXPECT_TRUE(LogLines().empty());
  EXPECT_TRUE(Entries().empty());
}

TEST_F(SecretTest, MaskTellsNothingOfTheLength) {
  // One bullet per character would tell an onlooker how long the password is.
  for (const QByteArray& secret : {QByteArray("pw"), QByteArray(40, 'x'), QByteArray()}) {
    SCOPED_TRACE(secret.size());
    PutOnClipboard({{"text/plain", secret}, {"x-kde-passwordManagerHint", "secret"}});
    EXPECT_EQ(Caption(), "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
    // A screen reader reads the mask too, never the secret.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Control<TLabel>("Label1"))->text(QAccessible::Name),
              QString::fromStdString(SecretMask()));
  }
}

TEST_F(SecretTest, AnyOtherHintIsCapturedAsUsual) {
  PutOnClipboard({{"text/plain", "shared"}, {"x-kde-passwordManagerHint", "public"}});
  EXPECT_EQ(Entries(), (std::vector<std::string>{"before", "shared"}));
  EXPECT_EQ(Caption(), "shared");
}

}  // namespace
}  // namespace sarvento::testing
