// The display refresh reuses results: the one it shows while its inputs stay the same, and the one
// before it when an option is toggled back. A reused result must never outlive a clipboard change.
#include "main_fixture.h"

namespace sarvento::testing {
namespace {

class RefreshTest : public AppTest {
 protected:
  void StartWith(std::string_view settings) {
    WriteSettings(std::string("[General]\nFontName=Courier New\nIncludeDateTime=0\n") +
                  std::string(settings));
    Start();
  }
};

TEST_F(RefreshTest, ToggledBackOptionShowsTheEarlierResultWithoutMakingItAgain) {
  StartWith("UpdateWhenClipboardChanges=1\nConvertEntireSelection=1\n");
  PutText("ff 10");
  ASSERT_EQ(Caption(), "ff 10");
  const char* plain = Caption().data();
  Form().BaseConversion1Click();
  ASSERT_EQ(Caption(), "255 16");
  const char* converted = Caption().data();
  Form().BaseConversion1Click();
  EXPECT_EQ(Caption(), "ff 10");
  EXPECT_EQ(Caption().data(), plain);  // the same bytes: not read from the clipboard again
  Form().BaseConversion1Click();
  EXPECT_EQ(Caption(), "255 16");
  EXPECT_EQ(Caption().data(), converted);  // not converted again
  // The label and the history share the captured text: no copy of it per holder.
  EXPECT_EQ(Form().ListBox1->Entry(Form().ListBox1->count() - 1)->Text().data(), plain);
}

struct StaleCase {
  const char* name;
  bool liveUpdates;
};

class StaleResultTest : public RefreshTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleResultTest, ClipboardChangeDropsTheEarlierResult) {
  StartWith(std::string("ConvertEntireSelection=1\nUpdateWhenClipboardChanges=") +
            (GetParam().liveUpdates ? "1\n" : "0\n"));
  PutText("ff");
  Form().FormActivate();
  Form().BaseConversion1Click();
  ASSERT_EQ(Caption(), "255");
  PutText("1a");
  Form().FormActivate();  // without live updates the label follows at the next activation
  ASSERT_EQ(Caption(), "26");
  // Back to the plain text: the text now on the clipboard, not the one shown before the change.
  Form().BaseConversion1Click();
  EXPECT_EQ(Caption(), "1a");
  Form().BaseConversion1Click();
  EXPECT_EQ(Caption(), "26");
}

INSTANTIATE_TEST_SUITE_P(Refresh, StaleResultTest,
                         ::testing::Values(StaleCase{"LiveUpdates", true}, StaleCase{"NoLiveUpdates", false}),
                         [](const ::testing::TestParamInfo<StaleCase>& info) { return info.param.name; });

}  // namespace
}  // namespace sarvento::testing
