// The kill test is only as good as its check: a settings file that is cut short, torn, missing a key
// or mixed from more than two saves must be told apart from every state a killed save can leave.
#include <functional>
#include <ostream>
#include <string>

#include "reliability_fixture.h"
#include "settings_generation.h"

namespace sarvento::reliability {
namespace {

namespace fs = std::filesystem;

// Writes the first keys in save order, one WriteKey each, so a smaller count leaves the file as a
// save stopped at that point would.
void Save(const fs::path& dir, std::int64_t generation, std::size_t keys = kSaveOrder.size()) {
  for (std::size_t i = 0; i < keys; ++i) {
    WriteKey(dir, i, generation);
  }
}

struct BrokenFile {
  const char* name;
  // The test writes bytes back over the file afterwards, so a case that changes the file through
  // dir must reload bytes or its damage is lost.
  std::function<void(const fs::path& dir, std::string& bytes)> damage;  // bytes: the file, to edit
};

void PrintTo(const BrokenFile& c, std::ostream* os) {
  *os << c.name;
}

class InspectionTest : public TempDirTest {
 protected:
  fs::path File() const { return dir_ / kSettingsFileName; }
  // Inspect gets a scratch directory of its own for each call, removed before the result is
  // returned.
  Inspection Check() {
    const fs::path scratch = ScratchDirectory();
    Inspection result = Inspect(dir_, scratch);
    fs::remove_all(scratch);
    return result;
  }
};

TEST_F(InspectionTest, AcceptsEveryStateOfAnInterruptedSave) {
  // A missing file counts as generation 1 with no key written yet.
  EXPECT_EQ(Check().state, (SaveState{1, 0})) << "no file yet";
  Save(dir_, 1, 3);
  EXPECT_EQ(Check().state, (SaveState{1, 3})) << "the first save, cut after three keys";
  Save(dir_, 1);
  // Generation 2 replaces generation 1 key by key, and the state is checked after each write, up
  // to the full save.
  for (std::size_t keys = 1; keys <= kSaveOrder.size(); ++keys) {
    WriteKey(dir_, keys - 1, 2);
    const Inspection seen = Check();
    ASSERT_TRUE(seen.ok) << seen.problem;
    EXPECT_EQ(seen.state, (SaveState{2, keys}));
  }
}

class BrokenFileTest : public InspectionTest, public testing::WithParamInterface<BrokenFile> {};

// The starting file is a valid interrupted save: keys 0 to 9 hold generation 7 and the rest
// generation 6. That is why the cases below look for Width=107 but MaxListItems=6. Only the damage
// can then cause the rejection.
TEST_P(BrokenFileTest, IsRejected) {
  Save(dir_, 6);
  Save(dir_, 7, 10);
  std::string bytes = Get(File());
  GetParam().damage(dir_, bytes);
  Put(File(), bytes);
  const Inspection seen = Check();
  EXPECT_FALSE(seen.ok) << "accepted as generation " << seen.state.generation << " with "
                        << seen.state.newKeys << " keys new";
}

// The text must occur in bytes: otherwise find returns npos and erase throws std::out_of_range, so
// a case cannot go on with an undamaged file.
std::string Remove(std::string bytes, const std::string& what) {
  return bytes.erase(bytes.find(what), what.size());
}

INSTANTIATE_TEST_SUITE_P(
    Damage, BrokenFileTest,
    testing::Values(
        BrokenFile{"LastLineEndMissing", [](const fs::path&, std::string& b) { b.pop_back(); }},
        BrokenFile{"CutInsideALine", [](const fs::path&, std::string& b) { b.resize(b.size() - 4); }},
        BrokenFile{
            "CutInsideAValueThatStillParses",
            [](const fs::path&, std::string& b) { b = Remove(b, "MaxListItems=6\n") + "MaxListItems=\n"; }},
        BrokenFile{"ValueTorn", [](const fs::path&, std::string& b) { b = Remove(b, "hhh"); }},
        BrokenFile{"KeyLost", [](const fs::path&, std::string& b) { b = Remove(b, "Width=107\n"); }},
        BrokenFile{"EmptyFile", [](const fs::path&, std::string& b) { b.clear(); }},
        BrokenFile{"LineDoubled", [](const fs::path&, std::string& b) { b += "Width=107\n"; }},
        BrokenFile{"ThreeGenerations",
                   [](const fs::path& dir, std::string& b) {
                     Save(dir, 7);
                     Save(dir, 8, 3);
                     // Key 0 now holds generation 9, keys 1 and 2 hold 8 and the rest 7, while one
                     // interrupted save mixes at most two.
                     WriteKey(dir, 0, 9);
                     b = TempDirTest::Get(dir / kSettingsFileName);
                   }},
        BrokenFile{"KeyAheadOfTheSave",
                   [](const fs::path& dir, std::string& b) {
                     // Key 20 is new while keys 10 to 19 are still old, which writing in order
                     // cannot produce.
                     WriteKey(dir, 20, 7);
                     b = TempDirTest::Get(dir / kSettingsFileName);
                   }},
        BrokenFile{"SaveWentBackwards",
                   [](const fs::path& dir, std::string& b) {
                     // Key 3 is old again between new neighbours, so the new keys no longer form
                     // one unbroken run from the start.
                     WriteKey(dir, 3, 6);
                     b = TempDirTest::Get(dir / kSettingsFileName);
                   }}),
    [](const testing::TestParamInfo<BrokenFile>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sarvento::reliability
