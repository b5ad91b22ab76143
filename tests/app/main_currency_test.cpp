// Currency conversion in the window: the entry under "Currency Conversion" captioned from the stored
// rate, the display in both modes, its exclusion with base conversion, the configuration dialog's
// round trip and its refusals, and the bytes of the settings file.
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include "app/curr.h"
#include "core/secretmask.h"
#include "main_fixture.h"

namespace sarvento::testing {
namespace {

// Left open at the end of [General], so StartWith can append further keys of that section directly
// behind it. IncludeDateTime=0 goes with tests that compare history and log lines with the bare
// copied text.
constexpr char kGeneral[] = "[General]\nFontName=Courier New\nIncludeDateTime=0\n";
// The rate of the example: 1 USD ($ before) = 0.5 EUR (no symbol).
constexpr char kDollarToEuro[] =
    "[Currency]\nAmount1=1\nCurrency1=USD\nSymbol1=$\nLocation1=Before\n"
    "Amount2=0.5\nCurrency2=EUR\nSymbol2=\nLocation2=After\n";
// The UTF-8 bytes of the right arrow (U+2192), because captions are compared as UTF-8 std::string
// values.
const std::string kArrow = "\xE2\x86\x92";

class CurrencyTest : public AppTest {
 protected:
  // The pieces are joined in file order: general holds bare key lines, each ending in a newline,
  // that still belong to [General], and currency must open its own section. Pass an empty currency
  // to start without a stored rate. The file has to be written before Start() for the window to
  // come up with these settings.
  void StartWith(std::string_view general, std::string_view currency = kDollarToEuro) {
    WriteSettings(std::string(kGeneral) + std::string(general) + std::string(currency));
    Start();
  }

  // Looked up by name on each call and not kept, because some tests destroy the forms and start
  // again, which would leave a stored pointer stale.
  QAction* Entry() const { return Control("CurrencyConversion2"); }

  // The lines of a section of the settings file, its header included; empty when it has none.
  std::string Section(std::string_view name) const {
    const std::string text = SettingsText();
    const std::size_t begin = text.find("[" + std::string(name) + "]\n");
    if (begin == std::string::npos) {
      return {};
    }
    // A section ends where a later line starts with a bracket. A bracket inside a value, as in
    // "Symbol1=]=;[", does not follow a newline and so does not cut the section short.
    const std::size_t end = text.find("\n[", begin);
    // The + 1 keeps the newline that ends the section's last line, so the result can be compared
    // byte for byte with a literal such as kDollarToEuro.
    std::string section = text.substr(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
    while (section.ends_with("\n\n")) {
      section.pop_back();  // the blank line in front of the next section
    }
    return section;
  }
  std::string EntryCaption() const { return Entry()->text().toStdString(); }

  // Answers the configuration dialog with the given fields, then the button.
  static void Type(TOKBottomDlgCurrConfig& dialog,
                   const std::vector<std::pair<const char*, QString>>& fields) {
    // Fills the fields in the order given and presses nothing: the caller clicks OKBtn or returns
    // a modal result. A failed ASSERT_NE leaves this function but not the test that called it, and
    // it needs the void return type.
    for (const auto& [name, text] : fields) {
      QWidget* field = dialog.findChild<QWidget*>(QString::fromLatin1(name));
      ASSERT_NE(field, nullptr) << name;
      if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        edit->setText(text);
      } else if (auto* combo = qobject_cast<QComboBox*>(field); combo->isEditable()) {
        // An editable combo box takes any text, including codes missing from its list, which the
        // refusal cases depend on. For a fixed list, setCurrentText selects a matching item and
        // leaves the selection alone if there is none.
        combo->setEditText(text);
      } else {
        combo->setCurrentText(text);
      }
    }
  }
};

TEST_F(CurrencyTest, CopiedAmountsShowInTheOtherCurrencyInBothModes) {
  StartWith("CurrencyConversion=1\nConvertEntireSelection=1\n");
  EXPECT_TRUE(Entry()->isEnabled());
  EXPECT_TRUE(Entry()->isChecked());
  EXPECT_EQ(EntryCaption(), "USD " + kArrow + " EUR");

  PutText("Total: $10.00 and $3");
  // At 0.5 EUR per USD, 10.00 becomes 5.00 and 3 becomes 1.50. EUR has no symbol stored, so its
  // code is written after the number.
  EXPECT_EQ(Caption(), "Total: 5.00 EUR and 1.50 EUR");
  // With the entire-selection mode off, just the last amount is converted and $10.00 stays as
  // copied.
  Trigger("ConvertEntireSelection1");
  EXPECT_EQ(Caption(), "Total: $10.00 and 1.50 EUR");
  Trigger("CurrencyConversion2");
  EXPECT_FALSE(Entry()->isChecked());
  EXPECT_EQ(Caption(), "Total: $10.00 and $3");
  Trigger("CurrencyConversion2");
  EXPECT_EQ(Caption(), "Total: $10.00 and 1.50 EUR");
  // The history keeps what was copied, not what is shown.
  EXPECT_EQ(Entries().back(), "Total: $10.00 and $3");
  EXPECT_EQ(LogLines().back(), "Total: $10.00 and $3");
}

TEST_F(CurrencyTest, ChoosingTheEntryFromTheMenuConverts) {
  StartWith("CurrencyConversion=0\nConvertEntireSelection=1\n");
  PutText("$3");
  ASSERT_EQ(Caption(), "$3");
  // Triggers the action itself instead of going through the fixture's Trigger, so the check mark
  // and the refreshed caption must both follow from the action's own signal handling.
  Entry()->trigger();
  EXPECT_TRUE(Entry()->isChecked());
  EXPECT_EQ(Caption(), "1.50 EUR");
}

TEST_F(CurrencyTest, BaseAndCurrencyConversionExcludeEachOther) {
  // Both stored on (by hand): base conversion keeps it.
  StartWith("CurrencyConversion=1\nBaseConversion=1\nConvertEntireSelection=1\n");
  EXPECT_TRUE(Control("BaseConversion1")->isChecked());
  EXPECT_FALSE(Entry()->isChecked());
  PutText("ff $3");
  // Base conversion reads ff as hexadecimal and shows 255. The 3 is the same in both bases, so
  // "$3" without a EUR amount shows that currency conversion did not run.
  EXPECT_EQ(Caption(), "255 $3");
  Trigger("CurrencyConversion2");
  EXPECT_TRUE(Entry()->isChecked());
  EXPECT_FALSE(Control("BaseConversion1")->isChecked());
  EXPECT_EQ(Caption(), "ff 1.50 EUR");
  Trigger("BaseConversion1");
  EXPECT_TRUE(Control("BaseConversion1")->isChecked());
  EXPECT_FALSE(Entry()->isChecked());
  EXPECT_EQ(Caption(), "255 $3");
  // Turning either off leaves the other off.
  Trigger("BaseConversion1");
  EXPECT_FALSE(Entry()->isChecked());
  EXPECT_EQ(Caption(), "ff $3");
}

TEST_F(CurrencyTest, EntryWaitsForAValidRate) {
  struct Case {
    const char* name;
    const char* currency;
  };
  // Each stored rate is unusable for its own reason, and the stored CurrencyConversion=1 must not
  // check the entry in any of them. In the third case the second currency has neither Currency2
  // nor Symbol2.
  for (const Case& c :
       {Case{"none stored", ""}, Case{"zero amount", "[Currency]\nAmount1=0\nCurrency1=USD\nCurrency2=EUR\n"},
        Case{"no code or symbol", "[Currency]\nCurrency1=USD\nAmount2=2\n"},
        Case{"exponent", "[Currency]\nAmount1=1e5\nCurrency1=USD\nCurrency2=EUR\n"}}) {
    SCOPED_TRACE(c.name);
    StartWith("CurrencyConversion=1\n", c.currency);
    EXPECT_FALSE(Entry()->isEnabled());
    EXPECT_FALSE(Entry()->isChecked());
    EXPECT_EQ(EntryCaption(), "Not configured");
    PutText("$3");
    EXPECT_EQ(Caption(), "$3");
    // Each pass needs a fresh window that reads its own settings file, so the forms go before the
    // next StartWith.
    DestroyForms();
  }
}

TEST_F(CurrencyTest, SecretStaysMasked) {
  StartWith("CurrencyConversion=1\n");
  // The second format is the hint by which password managers mark a copied secret. The text holds
  // a convertible "$3" on purpose: conversion must neither replace the mask nor reveal a part of
  // the text.
  PutOnClipboard({{"text/plain", "$3 hunter2"}, {"x-kde-passwordManagerHint", "secret"}});
  EXPECT_EQ(Caption(), SecretMask());
}

TEST_F(CurrencyTest, LargeTextIsConvertedOffTheEventLoop) {
  StartWith("CurrencyConversion=1\nConvertEntireSelection=1\n");
  std::string text;
  std::string converted;
  // Each line is 16 bytes, so the loop stops at 131072 lines, exactly 2 MiB. The expected text
  // grows alongside it, line for line.
  while (text.size() < (std::size_t{2} << 20)) {
    text += "paid $3 for tea\n";
    converted += "paid 1.50 EUR for tea\n";
  }
  PutText(text);
  EXPECT_EQ(Caption(), text) << "the label changed before the event loop ran";
  // qWaitFor runs the event loop while it polls, which lets the finished conversion reach the
  // label. The 60 seconds are an upper limit, not a fixed delay.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Caption() == converted; }, 60000));
}

// ---------------------------------------------------------------------------------------------
// The configuration dialog

TEST_F(CurrencyTest, DialogShowsTheStoredRateAndOkStoresTheNewOne) {
  StartWith("CurrencyConversion=1\nConvertEntireSelection=1\n");
  PutText("$10 and 4 USD");
  // Runs in place of the user while the dialog is up: it first checks that the fields show the
  // stored rate, then edits them and presses OK.
  modalAnswer_ = [](QDialog& d) {
    auto& dialog = static_cast<TOKBottomDlgCurrConfig&>(d);
    EXPECT_EQ(dialog.Edit1->text(), "1");
    EXPECT_EQ(dialog.ComboBox1->currentText(), "USD");
    EXPECT_EQ(dialog.Edit3->text(), "$");
    EXPECT_EQ(dialog.ComboBox3->currentText(), "Before");
    EXPECT_EQ(dialog.Edit2->text(), "0.5");
    EXPECT_EQ(dialog.ComboBox2->currentText(), "EUR");
    EXPECT_EQ(dialog.Edit4->text(), "");
    EXPECT_EQ(dialog.ComboBox4->currentText(), "After");
    EXPECT_TRUE(dialog.ErrorLabel->text().isEmpty());
    // The amount is typed with blanks, a group separator and trailing zeros, and the code in lower
    // case. They are stored in plain form, as Amount2=1840 and Currency2=EUR.
    Type(dialog, {{"Edit1", "2"}, {"Edit2", " 1,840.00 "}, {"ComboBox2", "eur"}, {"Edit4", "\xE2\x82\xAC"}});
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    return mrOk;
  };
  Control("CurrencyConfiguration1")->trigger();
  ASSERT_EQ(modalDialogs_.size(), 1u);
  EXPECT_EQ(modalDialogs_[0], CurrConfigDialog());
  EXPECT_EQ(modalDialogs_[0]->parent(), &Form()) << "the dialog belongs to the main window";
  EXPECT_EQ(EntryCaption(), "USD " + kArrow + " EUR");
  // 1 USD = 920 EUR now, written with its symbol after the number.
  EXPECT_EQ(Caption(), "9200.00\xE2\x82\xAC and 3680.00\xE2\x82\xAC");
  ASSERT_TRUE(Form().close());
  EXPECT_NE(SettingsText().find("\nCurrencyConversion=1\n"), std::string::npos);
  EXPECT_EQ(Section("Currency"),
            "[Currency]\nAmount1=2\nCurrency1=USD\nSymbol1=$\nLocation1=Before\n"
            "Amount2=1840\nCurrency2=EUR\nSymbol2=\xE2\x82\xAC\nLocation2=After\n");
}

TEST_F(CurrencyTest, CancelChangesNothing) {
  StartWith("CurrencyConversion=1\n");
  PutText("$3");
  modalAnswer_ = [](QDialog& d) {
    auto& dialog = static_cast<TOKBottomDlgCurrConfig&>(d);
    Type(dialog, {{"Edit2", "7"}, {"ComboBox2", "GBP"}});
    return mrCancel;
  };
  Form().CurrencyConfiguration1Click();
  EXPECT_EQ(EntryCaption(), "USD " + kArrow + " EUR");
  // Had the typed 7 been taken, this would read 21.00 and not 1.50.
  EXPECT_EQ(Caption(), "1.50 EUR");
  ASSERT_TRUE(Form().close());
  EXPECT_EQ(Section("Currency"), kDollarToEuro);
}

// One refused input: fields are typed over an otherwise valid form, and message is the complete
// text expected in the dialog's error label.
struct RefusalCase {
  const char* name;
  std::vector<std::pair<const char*, QString>> fields;
  QString message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusalCase. Failures then show the case's name and not a dump of its members.
void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

class DialogRefusalTest : public CurrencyTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DialogRefusalTest, SaysWhyInTheDialogAndStoresNothing) {
  // No rate yet: a first configuration that fails leaves the entry waiting.
  StartWith("", "");
  const RefusalCase& c = GetParam();
  // The expectations in the lambda count for nothing if the dialog does not open, so the flag
  // proves that it ran.
  bool answered = false;
  modalAnswer_ = [&](QDialog& d) {
    auto& dialog = static_cast<TOKBottomDlgCurrConfig&>(d);
    // A complete, valid rate goes in first and the case then spoils one field, so the refusal can
    // have no other cause.
    Type(dialog, {{"Edit1", "1"}, {"ComboBox1", "USD"}, {"Edit2", "0.92"}, {"ComboBox2", "EUR"}});
    Type(dialog, c.fields);
    // Starts from a known result, so that Accepted after the click could come only from the click.
    dialog.setResult(QDialog::Rejected);
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "the dialog closed";
    EXPECT_EQ(dialog.ErrorLabel->text(), c.message);
    // The message shows whole, inside the dialog.
    EXPECT_TRUE(dialog.ErrorLabel->isVisibleTo(&dialog));
    EXPECT_GE(dialog.ErrorLabel->width(), dialog.ErrorLabel->fontMetrics().horizontalAdvance(c.message));
    EXPECT_TRUE(dialog.rect().contains(dialog.ErrorLabel->geometry()));
    answered = true;
    // Even a result of OK (the window manager's, say) stores nothing the dialog refused.
    return mrOk;
  };
  Form().CurrencyConfiguration1Click();
  EXPECT_TRUE(answered);
  EXPECT_FALSE(Entry()->isEnabled());
  ASSERT_TRUE(Form().close());
  // The test began with neither a [Currency] section nor a CurrencyConversion key, so finding one
  // here would mean that the refused rate left a trace.
  EXPECT_EQ(Section("Currency"), "");
  EXPECT_EQ(SettingsText().find("CurrencyConversion"), std::string::npos);
}

// The number in a message is the row, not the widget's own number: Edit3 is Symbol 1. TooPrecise
// has 13 significant digits, as the zero before the point does not count. NeitherCodeNorSymbol
// blanks the code of row 1, whose symbol is already empty because no rate is stored.
const RefusalCase kRefusals[] = {
    {"Zero", {{"Edit1", "0"}}, "Amount 1 must be more than zero."},
    {"Letters", {{"Edit1", "abc"}}, "Amount 1 is not a positive decimal number."},
    {"Exponent", {{"Edit1", "1e5"}}, "Amount 1 is not a positive decimal number."},
    {"Negative", {{"Edit2", "-0.92"}}, "Amount 2 is not a positive decimal number."},
    {"TooPrecise", {{"Edit2", "0.9234567890123"}}, "Amount 2 has more than 12 significant digits."},
    {"CodeOfTwoLetters", {{"ComboBox2", "EU"}}, "Currency 2 must be three letters, such as USD."},
    {"NeitherCodeNorSymbol", {{"ComboBox1", ""}}, "Row 1 needs a currency code or a symbol."},
    {"DigitInSymbol", {{"Edit3", "$1"}}, "Symbol 1 may not hold digits or control characters."},
};

// The case name becomes the end of the test's name, so names in kRefusals must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Currency, DialogRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CurrencyTest, RefusedThenCorrectedInTheSameShowing) {
  StartWith("", "");
  modalAnswer_ = [](QDialog& d) {
    auto& dialog = static_cast<TOKBottomDlgCurrConfig&>(d);
    Type(dialog, {{"Edit1", "1e5"}, {"ComboBox1", "USD"}, {"Edit2", "0.92"}, {"ComboBox2", "EUR"}});
    dialog.OKBtn->click();
    EXPECT_FALSE(dialog.ErrorLabel->text().isEmpty());
    Type(dialog, {{"Edit1", "100000"}});
    dialog.OKBtn->click();
    // The second click must clear the message of the first as well as accept the form.
    EXPECT_TRUE(dialog.ErrorLabel->text().isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    return mrOk;
  };
  Form().CurrencyConfiguration1Click();
  EXPECT_TRUE(Entry()->isEnabled());
  EXPECT_FALSE(Entry()->isChecked()) << "configuring does not switch the conversion on";
  Trigger("CurrencyConversion2");
  PutText("USD 1,000,000");
  // 100000 USD are worth 0.92 EUR, so 1,000,000 give 9.20. The code stands before the number here,
  // and the commas are read as group separators.
  EXPECT_EQ(Caption(), "9.20 EUR");
}

TEST_F(CurrencyTest, AmountsTakeTheLocalesSeparatorsAndTheDot) {
  StartWith("CurrencyConversion=1\n", "");
  const QLocale saved;
  // The default locale is process-wide, so it is put back right after the command; otherwise later
  // tests would inherit it. In German notation "1.000" is one thousand and "920,5" has a decimal
  // comma.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  modalAnswer_ = [](QDialog& d) {
    auto& dialog = static_cast<TOKBottomDlgCurrConfig&>(d);
    Type(dialog, {{"Edit1", "1.000"}, {"ComboBox1", "USD"}, {"Edit2", "920,5"}, {"ComboBox2", "EUR"}});
    // No click on OKBtn here: the modal result alone makes the command read and store the fields,
    // as the checks below show.
    return mrOk;
  };
  Form().CurrencyConfiguration1Click();
  QLocale::setDefault(saved);
  EXPECT_EQ(Form().Currency().From.amount, "1000");
  EXPECT_EQ(Form().Currency().To.amount, "920.5");
  modalAnswer_ = [](QDialog& d) {
    Type(static_cast<TOKBottomDlgCurrConfig&>(d), {{"Edit2", "0.5"}});
    return mrOk;
  };
  Form().CurrencyConfiguration1Click();
  EXPECT_EQ(Form().Currency().To.amount, "0.5");
}

// ---------------------------------------------------------------------------------------------
// The settings file

TEST_F(CurrencyTest, SymbolsThatLookLikeIniSyntaxComeBackUnchanged) {
  StartWith("", "");
  const QString symbols[] = {QStringLiteral("]=;["), QStringLiteral("'$'")};
  modalAnswer_ = [&](QDialog& d) {
    auto& dialog = static_cast<TOKBottomDlgCurrConfig&>(d);
    // Both codes stay blank, so this also shows that a symbol alone is enough for each row.
    Type(dialog, {{"Edit1", "1"}, {"Edit3", symbols[0]}, {"Edit2", "2"}, {"Edit4", symbols[1]}});
    return mrOk;
  };
  Form().CurrencyConfiguration1Click();
  ASSERT_TRUE(Entry()->isEnabled());
  ASSERT_TRUE(Form().close());
  // The symbol that carries its own quotes is written inside an added pair of double quotes, while
  // the one made of brackets and signs is written bare.
  EXPECT_EQ(Section("Currency"),
            "[Currency]\nAmount1=1\nCurrency1=\nSymbol1=]=;[\nLocation1=Before\n"
            "Amount2=2\nCurrency2=\nSymbol2=\"'$'\"\nLocation2=Before\n");
  // Starting again makes the symbols come from the file just written and not from the rate still
  // held by the old window.
  DestroyForms();
  Start();
  EXPECT_EQ(Form().Currency().From.symbol, "]=;[");
  EXPECT_EQ(Form().Currency().To.symbol, "'$'");
  EXPECT_EQ(Control("ConvertEntireSelection1")->isChecked(), true);
  Trigger("CurrencyConversion2");
  PutText("]=;[3");
  // The rate is 2 for 1, so 3 becomes 6.00, with the second symbol in front as Location2=Before
  // says.
  EXPECT_EQ(Caption(), "'$'6.00");
}

TEST_F(CurrencyTest, StoredRateIsWrittenBackAsItWasRead) {
  // Read as stored, also where it differs from what the dialog would write; and the location's case.
  const std::string currency =
      "[Currency]\nAmount1=01.50\nCurrency1=usd\nSymbol1=$\nLocation1=after\n"
      "Amount2=3\nCurrency2=EUR\nSymbol2=\nLocation2=Before\n";
  StartWith("CurrencyConversion=1\n", currency);
  PutText("3$");
  // 3 / 1.50 gives a rate of 2, so 3 becomes 6.00. The lower-case "after" is accepted when read.
  EXPECT_EQ(Caption(), "6.00 EUR");
  ASSERT_TRUE(Form().close());
  std::string expected = currency;
  // The location's case is the one difference allowed. The leading zero and trailing zero of 01.50
  // and the lower-case usd must come back untouched. 15 is the length of "Location1=after".
  expected.replace(expected.find("Location1=after"), 15, "Location1=After");
  EXPECT_EQ(Section("Currency"), expected);
}

}  // namespace
}  // namespace sarvento::testing
