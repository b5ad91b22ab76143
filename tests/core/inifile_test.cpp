/*
 * Runs TIniFile and TIniSnapshot against real files in a temporary directory and compares the
 * results byte for byte. The fixture makes that directory before a test and deletes it afterwards,
 * and its raw read, write and list helpers go round the store, so expected contents do not depend
 * on the code being tested. Table rows drive the parameterised tests for single writes, batches
 * and the three kinds of read. Standalone tests cover what needs its own setup, such as links,
 * permissions, leftover temporary files, failed writes and snapshots. Failures are provoked by
 * impossible paths or by lowering the process's file-size limit.
 */
#include "core/inifile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace sarvento {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The three bytes of a UTF-8 byte order mark, as a std::string so that rows can join it to
// literals with +. It must stay above the tables that use it, because namespace-scope objects in
// one source file are initialised in the order of their definitions.
const std::string kBom = "\xEF\xBB\xBF";

// A fresh directory per test, removed afterwards.
class IniFileFixture : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp needs six X characters at the very end and overwrites them in place, so the pattern
    // has to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "inifile_test.XXXXXX").string();
    // A fatal failure in SetUp keeps the test body from running, so no test works with an empty
    // dir_.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The overload with an error code does not throw for file system errors, so a failed cleanup
    // leaves the directory behind without failing the test.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path FilePath() const { return dir_ / "sarvento.ini"; }
  // Builds a new object on each call. Tests that write through one and read through another
  // thereby show that the settings live in the file and not in the object.
  TIniFile Ini() const { return TIniFile("sarvento.ini", dir_); }

  // Binary mode keeps CR, LF and NUL bytes exactly as given, and trunc drops any earlier content.
  // The ASSERT returns from this helper only; the calling test goes on after a failure. The parent
  // directory must already exist.
  static void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good());
  }
  // A file that cannot be opened gives an empty string, so this cannot tell a missing file from an
  // empty one. Tests that care about the difference look at Entries() as well.
  static std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Lists names starting with a dot too, which matters because the store's temporary files are
  // hidden. The order is unspecified, so a list of more than one name must be sorted before it is
  // compared.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path dir_;
};

// ---------------------------------------------------------------------------------------------------
// Writes: the file before, one call, the exact bytes after, and what the key then reads.

struct WriteCase {
  // Becomes part of the test's name, so it must be unique within the table and hold only letters,
  // digits and underscores.
  const char* name;
  // False means no file at all; true with an empty before means a file of zero bytes. NewFile and
  // EmptyFile cover the two.
  bool exists;
  std::string before;
  const char* section;
  const char* key;
  // A std::string and not a char pointer, because one row stores a value with a NUL byte in it.
  std::string value;
  // The whole file, untouched lines included. A new key goes after the last line of its section
  // that is neither blank nor a comment: with "From=16", a blank line, "; the window" and then
  // "[General]", the new "To=10" lands directly below "From=16", so the comment stays with the
  // section it introduces.
  std::string after;
  // Differs from value where the file holds another form. CR and LF each become one blank, so
  // "a\r\nb" is stored and read back with two blanks between the letters. A value given in quotes
  // is stored with them and read back without.
  std::string readBack;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WriteCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name;
}

class IniWriteTest : public IniFileFixture, public testing::WithParamInterface<WriteCase> {};

// New lines take the first line end found in the file, and the last line keeps whatever end it
// had. For "[Base]\r\nFrom=16\n" the text "\r\nTo=10" goes in before the final "\n", giving
// "From=16\r\nTo=10\n". In the same way a file without a final line end still has none after the
// write. Replacing a value keeps the key's spelling, indent and the blanks around the equals sign,
// but drops blanks after the old value.
TEST_P(IniWriteTest, ChangesOnlyItsKey) {
  const WriteCase& c = GetParam();
  if (c.exists) {
    Put(FilePath(), c.before);
  }
  TIniFile ini = Ini();
  ini.WriteString(c.section, c.key, c.value);
  EXPECT_EQ(Get(FilePath()), c.after);
  // Reads through the object that has just written. "<default>" is not the value of any row, so a
  // key that was not found cannot pass for an empty value.
  EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.readBack);
  EXPECT_EQ(Entries(), std::vector<std::string>{"sarvento.ini"}) << "a temporary file was left behind";
}

// clang-format off
const WriteCase kWriteCases[] = {
    {"NewFile", false, "", "General", "FontName", "Courier New",
     "[General]\nFontName=Courier New\n", "Courier New"},
    {"EmptyFile", true, "", "General", "Top", "5",
     "[General]\nTop=5\n", "5"},
    {"NewSectionAfterBlankLine", true, "[Base]\nFrom=16\n", "General", "FontSize", "8",
     "[Base]\nFrom=16\n\n[General]\nFontSize=8\n", "8"},
    {"NewSectionFileEndsWithBlankLine", true, "[Base]\nFrom=16\n\n", "General", "FontSize", "8",
     "[Base]\nFrom=16\n\n[General]\nFontSize=8\n", "8"},
    {"NewSectionFileWithoutFinalLineEnd", true, "[Base]\nFrom=16", "General", "FontSize", "8",
     "[Base]\nFrom=16\n\n[General]\nFontSize=8", "8"},
    {"NewSectionAfterTrailingComment", true, "[Base]\nFrom=16\n; end\n", "General", "Top", "1",
     "[Base]\nFrom=16\n; end\n\n[General]\nTop=1\n", "1"},
    {"NewKeyInLastSection", true, "[Base]\nFrom=16\n", "Base", "To", "10",
     "[Base]\nFrom=16\nTo=10\n", "10"},
    {"NewKeyBeforeBlankLinesAndCommentsOfNextSection", true,
     "[Base]\nFrom=16\n\n; the window\n[General]\nTop=1\n", "Base", "To", "10",
     "[Base]\nFrom=16\nTo=10\n\n; the window\n[General]\nTop=1\n", "10"},
    {"NewKeyAfterUnknownLines", true, "[Base]\nFrom=16\nnot a setting\n\n[General]\n", "base", "To", "10",
     "[Base]\nFrom=16\nnot a setting\nTo=10\n\n[General]\n", "10"},
    {"NewKeyFileWithoutFinalLineEnd", true, "[Base]\nFrom=16", "Base", "To", "10",
     "[Base]\nFrom=16\nTo=10", "10"},
    {"NewKeyInSectionWithOnlyComments", true, "[Base]\n; nothing yet\n[General]\n", "Base", "To", "10",
     "[Base]\nTo=10\n; nothing yet\n[General]\n", "10"},
    {"NewKeyAfterHeaderWithoutLineEnd", true, "[Base]", "Base", "To", "10",
     "[Base]\nTo=10", "10"},
    {"ReplaceKeepsSpellingIndentAndBlanksAroundEquals", true,
     "[general]\n  fontsize = 10  \nTop=5\n", "General", "FontSize", "8",
     "[general]\n  fontsize = 8\nTop=5\n", "8"},
    {"ReplaceWithBlanksAroundNames", true, "  [ General ]  \n\tTop\t=\t1\n", " General ", " top ", "2",
     "  [ General ]  \n\tTop\t=\t2\n", "2"},
    {"ReplaceEmptyValue", true, "[G]\nName=\nX=1\n", "G", "Name", "Arial",
     "[G]\nName=Arial\nX=1\n", "Arial"},
    {"ReplaceQuotedValue", true, "[G]\nName = \"Courier\"\n", "G", "Name", "Arial",
     "[G]\nName = Arial\n", "Arial"},
    {"ReplaceValueHoldingEquals", true, "[G]\nA=b=c\n", "G", "A", "d",
     "[G]\nA=d\n", "d"},
    {"ReplaceWithEmptyValue", true, "[G]\nA=1\n", "G", "A", "",
     "[G]\nA=\n", ""},
    {"ReplaceLastLineWithoutLineEnd", true, "[G]\nA=1", "G", "A", "22",
     "[G]\nA=22", "22"},
    {"CrLfFileStaysCrLf", true, "[Base]\r\nFrom=16\r\n", "Base", "To", "10",
     "[Base]\r\nFrom=16\r\nTo=10\r\n", "10"},
    {"CrLfFileNewSection", true, "[Base]\r\nFrom=16\r\n", "General", "Top", "1",
     "[Base]\r\nFrom=16\r\n\r\n[General]\r\nTop=1\r\n", "1"},
    {"CrLfFileReplace", true, "[Base]\r\nFrom=16\r\nTo=8\r\n", "Base", "From", "2",
     "[Base]\r\nFrom=2\r\nTo=8\r\n", "2"},
    {"CrFileStaysCr", true, "[Base]\rFrom=16\r", "Base", "To", "10",
     "[Base]\rFrom=16\rTo=10\r", "10"},
    {"FirstLineEndDecidesForMixedFile", true, "[Base]\r\nFrom=16\n", "Base", "To", "10",
     "[Base]\r\nFrom=16\r\nTo=10\n", "10"},
    {"ByteOrderMarkKeptOnReplace", true, kBom + "[General]\nTop=1\n", "General", "Top", "2",
     kBom + "[General]\nTop=2\n", "2"},
    {"ByteOrderMarkKeptOnNewSection", true, kBom + "[Base]\nFrom=16\n", "General", "Top", "2",
     kBom + "[Base]\nFrom=16\n\n[General]\nTop=2\n", "2"},
    {"ByteOrderMarkOnlyFile", true, kBom, "General", "Top", "2",
     kBom + "[General]\nTop=2\n", "2"},
    {"DuplicateSectionsFirstWins", true, "[General]\nTop=1\n[GENERAL]\nLeft=2\n", "General", "Left", "3",
     "[General]\nTop=1\nLeft=3\n[GENERAL]\nLeft=2\n", "3"},
    {"DuplicateKeysFirstWins", true, "[G]\nTop=1\nTOP=2\n", "G", "Top", "3",
     "[G]\nTop=3\nTOP=2\n", "3"},
    {"CommentsPreservedAndNeverMatched", true, "; Sarvento\n[G]\n;Top=9\n  ; Top=8\nTop=1\n", "G", "Top", "2",
     "; Sarvento\n[G]\n;Top=9\n  ; Top=8\nTop=2\n", "2"},
    {"KeyBeforeAnySectionIsNoSetting", true, "Top=1\n[G]\n", "G", "Top", "2",
     "Top=1\n[G]\nTop=2\n", "2"},
    {"BrokenHeaderIsNoSection", true, "[G\nTop=1\n", "G", "Top", "2",
     "[G\nTop=1\n\n[G]\nTop=2\n", "2"},
    {"LineBreaksInValueWrittenAsBlanks", true, "[G]\nA=1\n[H]\n", "G", "A", "a\r\nb\nc\rd",
     "[G]\nA=a  b c d\n[H]\n", "a  b c d"},
    {"LineBreaksCannotForgeSection", false, "", "G", "A", "x\n[H]\nB=1",
     "[G]\nA=x [H] B=1\n", "x [H] B=1"},
    {"QuotedValueWrittenAsGiven", false, "", "G", "A", "\" padded \"",
     "[G]\nA=\" padded \"\n", " padded "},
    {"UnknownKeysAndSectionsSurvive", true,
     "[Other]\nx = 1\n[General]\nColour=red\nTop=1\n; note\n\n[More]\ny=2\n", "General", "Top", "7",
     "[Other]\nx = 1\n[General]\nColour=red\nTop=7\n; note\n\n[More]\ny=2\n", "7"},
    {"NulAndHighBytesKept", true, "[G]\nA=1\nB=\x01\xff\0z\n"s, "G", "A", "\xc3\xa9\0"s,
     "[G]\nA=\xc3\xa9\0\nB=\x01\xff\0z\n"s, "\xc3\xa9\0"s},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Files, IniWriteTest, testing::ValuesIn(kWriteCases),
                         [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// Starts without a file, so the layout comes from the calls alone: a blank line between sections,
// and keys in the order they were first written.
TEST_F(IniFileFixture, FirstSaveWritesSectionsAndKeysInOrderOfTheWrites) {
  TIniFile ini = Ini();
  ini.WriteInteger("Base", "From", 16);
  ini.WriteInteger("Base", "To", 10);
  ini.WriteString("General", "FontName", "Courier New");
  ini.WriteInteger("General", "FontSize", 8);
  ini.WriteInteger("General", "Top", -32);
  ini.WriteBool("General", "AlwaysOnTop", true);
  ini.WriteBool("General", "BaseConversion", false);
  // From already exists, so its value is replaced in place and the key stays above To. INT32_MIN
  // also checks the one negative number whose magnitude does not fit in 32 signed bits.
  ini.WriteInteger("Base", "From", INT32_MIN);
  EXPECT_EQ(Get(FilePath()),
            "[Base]\nFrom=-2147483648\nTo=10\n\n[General]\nFontName=Courier New\nFontSize=8\nTop=-32\n"
            "AlwaysOnTop=1\nBaseConversion=0\n");
}

TEST_F(IniFileFixture, CreatesMissingSettingsDirectory) {
  // Neither home nor .config exists yet, so more than one level has to be created.
  TIniFile ini("sarvento.ini", dir_ / "home" / ".config");
  ini.WriteInteger("Base", "From", 2);
  EXPECT_EQ(Get(dir_ / "home" / ".config" / "sarvento.ini"), "[Base]\nFrom=2\n");
}

TEST_F(IniFileFixture, KeepsPermissionsOfTheOldFile) {
  Put(FilePath(), "[G]\nA=1\n");
  // Mode 0640 is neither the 0600 that mkstemp gives nor the 0644 that comes from the common umask
  // 022, so a replacement file left with such a default mode would be noticed.
  fs::permissions(FilePath(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  Ini().WriteString("G", "A", "2");
  EXPECT_EQ(fs::status(FilePath()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(IniFileFixture, WriteThroughSymbolicLinkKeepsTheLink) {
  fs::create_directory(dir_ / "dotfiles");
  Put(dir_ / "dotfiles" / "sarvento.ini", "[G]\nA=1\n");
  // A relative target is resolved from the link's own directory, so this leads to
  // dir_/dotfiles/sarvento.ini.
  fs::create_symlink("dotfiles/sarvento.ini", FilePath());
  Ini().WriteString("G", "A", "2");
  // Renaming a new file onto the link's path would turn the link into a regular file and leave the
  // target old. This check and the next one catch the two halves of that.
  EXPECT_TRUE(fs::is_symlink(FilePath()));
  EXPECT_EQ(Get(dir_ / "dotfiles" / "sarvento.ini"), "[G]\nA=2\n");
}

// A writer killed between creating its temporary file and renaming it leaves the file behind. The
// next write removes such files of processes that no longer exist, and nothing else.
TEST_F(IniFileFixture, WriteRemovesTemporaryFilesOfDeadWritersOnly) {
  // Above any pid_max Linux allows (2^22), so no process has it.
  const std::string dead = "999999999";
  // The parent's process id belongs to a running process and is known without starting one.
  const std::string alive = std::to_string(::getppid());
  // The names to be removed have the form ".sarvento.ini.", a process id, "-", a number, ".tmp".
  // Each entry here breaks one condition: the process is alive, the settings file is another one,
  // the middle part is not an id and a number, the id is missing, or the leading dot is missing.
  const std::vector<std::string> kept = {
      ".sarvento.ini." + alive + "-0.tmp",  // a writer that is still at work
      ".other.ini." + dead + "-0.tmp",      // another settings file's
      ".sarvento.ini.backup.tmp",           // not a name the store makes
      ".sarvento.ini.-5.tmp",
      "sarvento.ini." + dead + "-0.tmp",
  };
  // Two different numbers after the same id show that one write clears more than one leftover of a
  // dead process.
  const std::vector<std::string> removed = {".sarvento.ini." + dead + "-0.tmp",
                                            ".sarvento.ini." + dead + "-17.tmp"};
  Put(FilePath(), "[General]\nTop=1\n");
  for (const std::string& name : kept) {
    Put(dir_ / name, "kept");
  }
  for (const std::string& name : removed) {
    Put(dir_ / name, "[General]\nTop=partial");
  }

  Ini().WriteInteger("General", "Top", 2);

  // The settings file and the kept names must be all that remains, so a wrongly deleted file fails
  // the comparison just as a leftover does.
  std::vector<std::string> expected = kept;
  expected.push_back("sarvento.ini");
  std::vector<std::string> entries = Entries();
  std::sort(entries.begin(), entries.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries, expected);
  // The leftovers hold "Top=partial", so this also shows that nothing was taken over from them.
  EXPECT_EQ(Get(FilePath()), "[General]\nTop=2\n");
}

// Each of these names would read back as something else: "G]x" ends the header early, "A=B"
// becomes key A, ";A" a comment and "[H]" a header, while a line break splits the line in two.
TEST_F(IniFileFixture, NamesTheFileCannotHoldAreRefused) {
  Put(FilePath(), "[G]\nA=1\n");
  TIniFile ini = Ini();
  EXPECT_THROW(ini.WriteString("G]x", "A", "2"), std::invalid_argument);
  EXPECT_THROW(ini.WriteString("G\n[H", "A", "2"), std::invalid_argument);
  EXPECT_THROW(ini.WriteString("G", "A=B", "2"), std::invalid_argument);
  EXPECT_THROW(ini.WriteString("G", "A\nB", "2"), std::invalid_argument);
  EXPECT_THROW(ini.WriteString("G", ";A", "2"), std::invalid_argument);
  EXPECT_THROW(ini.WriteString("G", "[H]", "2"), std::invalid_argument);
  // One check after all six calls is enough, since any of them that wrote would have changed these
  // bytes.
  EXPECT_EQ(Get(FilePath()), "[G]\nA=1\n");
}

// ---------------------------------------------------------------------------------------------------
// Writes that cannot be made: the exact message, the old file byte for byte, no temporary file.

TEST_F(IniFileFixture, DirectoryThatCannotExistFailsTheWrite) {
  Put(dir_ / "plainfile", "x");
  // A regular file stands where a directory is needed, so creating config below it fails even for
  // root, which a test based on permissions could not promise.
  TIniFile ini("sarvento.ini", dir_ / "plainfile" / "config");
  try {
    ini.WriteString("General", "Top", "1");
    // FAIL() records the failure and returns from the test without throwing, so the handler below
    // does not swallow it.
    FAIL() << "the write reported success";
  } catch (const EIniFileException& e) {
    // The message holds the file name as passed to the constructor, without the directory.
    EXPECT_STREQ(e.what(), "Unable to write to sarvento.ini");
  }
  EXPECT_EQ(Get(dir_ / "plainfile"), "x");
  EXPECT_EQ(Entries(), std::vector<std::string>{"plainfile"});
}

TEST_F(IniFileFixture, SettingsPathThatIsADirectoryFailsTheWrite) {
  fs::create_directory(FilePath());
  // Makes the directory non-empty, so that removing or replacing it to make room for the file
  // would lose data the test can see.
  Put(FilePath() / "inside", "keep");
  try {
    Ini().WriteString("General", "Top", "1");
    FAIL() << "the write reported success";
  } catch (const EIniFileException& e) {
    EXPECT_STREQ(e.what(), "Unable to write to sarvento.ini");
  }
  EXPECT_EQ(Get(FilePath() / "inside"), "keep");
  EXPECT_EQ(Entries(), std::vector<std::string>{"sarvento.ini"});
}

// Lowers the soft file-size limit for the life of the object.
class FileSizeLimit {
 public:
  // The limit applies to the whole process, so keep the object's scope small: other files written
  // meanwhile are cut off as well. The hard limit stays as it was, which lets an unprivileged
  // process raise the soft one again.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    // setrlimit refuses a soft limit above the hard one. The result is stored because GoogleTest's
    // fatal assertions cannot be used in a constructor; the test asserts ok() instead.
    ok_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

TEST_F(IniFileFixture, FileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
  // 40 bytes long. With CR LF line ends, the last check of the test also shows that the line style
  // survives a failed write.
  const std::string old = "[General]\r\nFontName=Courier New\r\nTop=1\r\n";
  Put(FilePath(), old);
  TIniFile ini = Ini();
  // Declared outside the block so that the checks run after the limit is restored. It stays empty
  // if nothing is thrown, which then fails the comparison with the expected message.
  std::string message;
  {
    // Allows 48 bytes. Replacing the 11 characters of "Courier New" by 100 would need 129, so the
    // new content cannot fit, though the old one would.
    FileSizeLimit limit(old.size() + 8);
    ASSERT_TRUE(limit.ok());
    try {
      // The process survives the limit: the write fails instead of raising a fatal SIGXFSZ.
      ini.WriteString("General", "FontName", std::string(100, 'x'));
    } catch (const EIniFileException& e) {
      message = e.what();
    }
  }
  EXPECT_EQ(message, "Unable to write to sarvento.ini");
  EXPECT_EQ(Get(FilePath()), old);
  EXPECT_EQ(Entries(), std::vector<std::string>{"sarvento.ini"});
  // Nothing is left over that breaks the next write.
  ini.WriteInteger("General", "Top", 2);
  // FontName still has its old value, so the object does not carry the failed setting over into
  // its next write.
  EXPECT_EQ(Get(FilePath()), "[General]\r\nFontName=Courier New\r\nTop=2\r\n");
}

TEST_F(IniFileFixture, FileSizeLimitOnNewFileLeavesNoFile) {
  TIniFile ini = Ini();
  bool failed = false;
  {
    // The complete file would take 31 bytes, so even the header "[General]" does not fit.
    FileSizeLimit limit(4);
    ASSERT_TRUE(limit.ok());
    try {
      ini.WriteString("General", "FontName", "Courier New");
    } catch (const EIniFileException&) {
      failed = true;
    }
  }
  EXPECT_TRUE(failed);
  // Neither a cut-off settings file nor a temporary one may remain; the next read then falls back
  // to its default.
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(ini.ReadString("General", "FontName", "!!!"), "!!!");
}

// ---------------------------------------------------------------------------------------------------
// A write of several settings at once: the same bytes as the single writes in a row, one replacement.

struct BatchCase {
  const char* name;
  std::string before;  // empty: no file
};

class IniBatchTest : public IniFileFixture, public testing::WithParamInterface<BatchCase> {};

// The single writes serve as the reference, so expected bytes are not spelled out here; the rows
// of IniWriteTest pin those down. Without a file, both ways end with General holding Top=6, NewKey
// and Note, then Base with From, then Currency with Amount1 and Symbol1.
TEST_P(IniBatchTest, EndsAsTheSingleWritesInARowWould) {
  const BatchCase& c = GetParam();
  // An existing key, its twin in another section, a key new to its section, one in a new section,
  // a value with a line break, the same key twice (the last wins) and names with blanks around.
  const std::vector<TIniSetting> settings = {
      {"General", "Top", "5"},          {"Base", "From", "2"},       {"General", "NewKey", "x y"},
      {"Currency", "Amount1", "1.5"},   {"General", "Note", "a\nb"}, {"General", "Top", "6"},
      {" Currency ", " Symbol1 ", "$"},
  };
  // A directory of its own lets both files have the same name, so the two stores differ in nothing
  // but their location.
  const fs::path singleDir = dir_ / "single";
  fs::create_directory(singleDir);
  // Both sides must start from the same state, so an empty before leaves both without a file.
  if (!c.before.empty()) {
    Put(FilePath(), c.before);
    Put(singleDir / "sarvento.ini", c.before);
  }
  TIniFile single("sarvento.ini", singleDir);
  for (const TIniSetting& setting : settings) {
    single.WriteString(setting.section, setting.key, setting.value);
  }
  Ini().WriteStrings(settings);
  EXPECT_EQ(Get(FilePath()), Get(singleDir / "sarvento.ini"));
  // Top is set to 5 and later to 6 in the same batch. Comparing the two files alone would not show
  // that the later value is the one kept.
  EXPECT_EQ(Ini().ReadInteger("General", "Top", 0), 6);
  EXPECT_EQ(Ini().ReadString("General", "Note", ""), "a b");
}

// In the row with CR LF line ends the semicolon comes after a value, so "; kept" is part of that
// value and is replaced along with it. Otherwise Top would read as "6 ; kept", which is not a
// number, and the check for 6 would fail.
const BatchCase kBatchCases[] = {
    {"NoFile", ""},
    {"KeysThere", "[General]\nTop=1\nLeft=2\n[Base]\nFrom=16\n"},
    {"CrLfWithBomAndComments", kBom + "; mine\r\n[General]\r\nTop = 1 ; kept\r\n\r\n[Other]\r\nX=1\r\n"},
    {"NoLastLineEnd", "[General]\nTop=1"},
};

INSTANTIATE_TEST_SUITE_P(Batches, IniBatchTest, testing::ValuesIn(kBatchCases),
                         [](const testing::TestParamInfo<BatchCase>& info) { return info.param.name; });

TEST_F(IniFileFixture, BatchWithANameTheFileCannotHoldWritesNothing) {
  Put(FilePath(), "[G]\nA=1\n");
  // The valid setting comes first, so a store that checked names while writing one setting after
  // another would already have changed A.
  EXPECT_THROW(Ini().WriteStrings({{"G", "A", "2"}, {"G", "B=C", "3"}}), std::invalid_argument);
  EXPECT_EQ(Get(FilePath()), "[G]\nA=1\n");
}

TEST_F(IniFileFixture, BatchThatCannotBeWrittenKeepsTheWholeOldFile) {
  const std::string old = "[General]\nFontName=Courier New\nTop=1\n";
  Put(FilePath(), old);
  // Allows 45 bytes for a file of 37. Changing Top keeps the size at 37, but the long font name
  // brings it to 126. The limit lasts until the end of the test, which from here on only reads
  // outside the store.
  FileSizeLimit limit(old.size() + 8);
  ASSERT_TRUE(limit.ok());
  // The first setting alone would fit; the file takes none of them.
  EXPECT_THROW(Ini().WriteStrings({{"General", "Top", "2"}, {"General", "FontName", std::string(100, 'x')}}),
               EIniFileException);
  EXPECT_EQ(Get(FilePath()), old);
  EXPECT_EQ(Entries(), std::vector<std::string>{"sarvento.ini"});
}

TEST_F(IniFileFixture, SnapshotReadsTheFileAsItWasWhenTaken) {
  Put(FilePath(), "[G]\nA=1\nS=' x '\nB=yes\n");
  // The TIniFile is a temporary that is gone after this statement, so the snapshot has to work
  // without it.
  const TIniSnapshot snapshot(Ini());
  Put(FilePath(), "[G]\nA=2\n");
  EXPECT_EQ(snapshot.ReadInteger("G", "A", 0), 1);
  // Names match without regard to case, and quotes are removed while the blanks inside them stay,
  // just as when reading through TIniFile.
  EXPECT_EQ(snapshot.ReadString("g", "s", "-"), " x ");
  EXPECT_EQ(snapshot.ReadString("G", "missing", "-"), "-");
  EXPECT_TRUE(snapshot.ReadBool("G", "B", true));  // not a number: the default
  EXPECT_EQ(Ini().ReadInteger("G", "A", 0), 2);
  fs::remove(FilePath());
  // A missing file is no error here: the snapshot is simply empty and gives defaults.
  const TIniSnapshot none(Ini());
  EXPECT_EQ(none.ReadInteger("G", "A", 7), 7);
}

// ---------------------------------------------------------------------------------------------------
// Reads of strings: the file as it is, the names, the value's text.

struct StringReadCase {
  const char* name;
  std::string file;
  const char* section;
  const char* key;
  // "<default>" means the key was not found, an empty string that it was found without a value.
  // The two must not be mixed up: "FontName=" gives the empty string.
  std::string expected;
};

void PrintTo(const StringReadCase& c, std::ostream* os) {
  *os << c.name;
}

class IniStringReadTest : public IniFileFixture, public testing::WithParamInterface<StringReadCase> {};

// The first section of a name is the one searched, even if the key is missing there: with "[G]
// A=1" followed by "[g] B=3", asking for B gives the default. A byte order mark further down is
// ordinary text and becomes part of the key's name, so that key is not found either.
TEST_P(IniStringReadTest, ReadsValueOrDefault) {
  const StringReadCase& c = GetParam();
  Put(FilePath(), c.file);
  EXPECT_EQ(Ini().ReadString(c.section, c.key, "<default>"), c.expected);
}

// Cycling through the alphabet makes a shifted cut visible, which a run of one letter would hide.
// Values are cut to 1023 bytes, so the last one kept has index 1022, and 1022 % 26 = 8 gives 'i'.
// The limit counts the value alone, not the key and equals sign before it.
const std::string kLong2000 = [] {
  std::string s;
  for (int i = 0; i < 2000; ++i) {
    s += static_cast<char>('a' + i % 26);
  }
  return s;
}();

// clang-format off
const StringReadCase kStringReadCases[] = {
    {"Plain", "[General]\nFontName=Courier New\n", "General", "FontName", "Courier New"},
    {"MissingSection", "[Base]\nFrom=2\n", "General", "FontName", "<default>"},
    {"MissingKey", "[General]\nTop=2\n", "General", "FontName", "<default>"},
    {"EmptyValueIsEmptyText", "[General]\nFontName=\n", "General", "FontName", ""},
    {"BlankValueIsEmptyText", "[General]\nFontName=   \n", "General", "FontName", ""},
    {"BlanksAroundNamesAndValue", "  [ General ] \n \tFontName \t=  Courier New \t\n", "General", "FontName",
     "Courier New"},
    {"CaseOfNamesIgnored", "[gEnErAl]\nFONTNAME=x\n", "General", "fontname", "x"},
    {"CaseOfValueKept", "[General]\nFontName=CoUrIeR\n", "General", "FontName", "CoUrIeR"},
    {"QueryNamesTrimmed", "[General]\nFontName=x\n", " General\t", " FontName ", "x"},
    {"DoubleQuotesRemoved", "[G]\nA=\"  a b \"\n", "G", "A", "  a b "},
    {"SingleQuotesRemoved", "[G]\nA='x'\n", "G", "A", "x"},
    {"EmptyQuotes", "[G]\nA=\"\"\n", "G", "A", ""},
    {"MismatchedQuotesKept", "[G]\nA=\"x'\n", "G", "A", "\"x'"},
    {"LoneQuoteKept", "[G]\nA=\"\n", "G", "A", "\""},
    {"InnerQuotesKept", "[G]\nA=a\"b\"\n", "G", "A", "a\"b\""},
    {"CommentIgnored", "[G]\n;A=1\n", "G", "A", "<default>"},
    {"IndentedCommentIgnored", "[G]\n   ;A=1\n", "G", "A", "<default>"},
    {"SemicolonInsideValueKept", "[G]\nA=1 ; note\n", "G", "A", "1 ; note"},
    {"FirstOfDuplicateSections", "[G]\nA=1\n[g]\nA=2\nB=3\n", "G", "B", "<default>"},
    {"FirstOfDuplicateSectionsValue", "[G]\nA=1\n[g]\nA=2\n", "G", "A", "1"},
    {"FirstOfDuplicateKeys", "[G]\nA=1\na=2\n", "G", "A", "1"},
    {"KeyOfOtherSectionNotSeen", "[H]\nA=1\n[G]\nB=2\n", "G", "A", "<default>"},
    {"KeyBeforeFirstSectionNotSeen", "A=1\n[G]\n", "G", "A", "<default>"},
    {"LineWithoutEqualsNotAKey", "[G]\nA\n", "G", "A", "<default>"},
    {"BrokenHeaderIsNoSection", "[G\nA=1\n", "G", "A", "<default>"},
    {"TextAfterHeaderIgnored", "[G] extra\nA=1\n", "G", "A", "1"},
    {"EmptyKeyName", "[G]\n=1\nA=2\n", "G", "A", "2"},
    {"CrLfLines", "[G]\r\nA=1\r\nB=2\r\n", "G", "B", "2"},
    {"CrLines", "[G]\rA=1\rB=2\r", "G", "B", "2"},
    {"LfLines", "[G]\nA=1\nB=2\n", "G", "B", "2"},
    {"MixedLines", "[G]\r\nA=1\rB=2\nC=3", "G", "C", "3"},
    {"ByteOrderMarkSkipped", kBom + "[G]\nA=1\n", "G", "A", "1"},
    {"ByteOrderMarkOnlyAtStart", "[G]\n" + kBom + "A=1\n", "G", "A", "<default>"},
    {"NoFinalLineEnd", "[G]\nA=1", "G", "A", "1"},
    {"CutTo1023Bytes", "[General]\nFontName=" + kLong2000 + "\n", "General", "FontName",
     kLong2000.substr(0, 1023)},
    {"Exactly1023Bytes", "[G]\nA=" + kLong2000.substr(0, 1023) + "\n", "G", "A", kLong2000.substr(0, 1023)},
    {"TenThousandCharacterLine", "[G]\nA=" + std::string(10000, 'z') + "\nB=2\n", "G", "A",
     std::string(1023, 'z')},
    {"TenThousandCharacterLineBeforeKey", "[G]\nX=" + std::string(10000, 'z') + "\nB=2\n", "G", "B", "2"},
    {"BinaryBytes", "[G]\nA=\x01\xfe\xff\0\x7f\n"s, "G", "A", "\x01\xfe\xff\0\x7f"s},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Files, IniStringReadTest, testing::ValuesIn(kStringReadCases),
                         [](const testing::TestParamInfo<StringReadCase>& info) { return info.param.name; });

TEST_F(IniFileFixture, MissingFileGivesDefaults) {
  const TIniFile ini = Ini();
  EXPECT_EQ(ini.ReadString("General", "FontName", "!!!"), "!!!");
  EXPECT_EQ(ini.ReadInteger("General", "FontSize", 8), 8);
  EXPECT_TRUE(ini.ReadBool("General", "AlwaysOnTop", true));
  EXPECT_FALSE(ini.ReadBool("General", "BaseConversion", false));
}

// The contents have equal length and are written in quick succession, so a cache that relied on
// file size or a coarse modification time would return the old value.
TEST_F(IniFileFixture, EachReadSeesTheFileAsItIsNow) {
  const TIniFile ini = Ini();
  Put(FilePath(), "[G]\nA=1\n");
  EXPECT_EQ(ini.ReadInteger("G", "A", 0), 1);
  Put(FilePath(), "[G]\nA=2\n");
  EXPECT_EQ(ini.ReadInteger("G", "A", 0), 2);
  fs::remove(FilePath());
  EXPECT_EQ(ini.ReadInteger("G", "A", 0), 0);
}

TEST_F(IniFileFixture, UnreadableSettingsPathGivesDefaults) {
  // Reading from a directory gives the default, whereas writing to the same path throws
  // EIniFileException.
  fs::create_directory(FilePath());
  EXPECT_EQ(Ini().ReadString("G", "A", "d"), "d");
}

// ---------------------------------------------------------------------------------------------------
// Reads of integers and Booleans: the table of value forms.

struct IntegerReadCase {
  // Placed in the file as it is, so the rules for strings apply first: outer blanks and a matching
  // pair of quotes are gone before the number is parsed, which is why "\"12\"" gives 12.
  std::string stored;
  std::int32_t expected;  // kDefault where the default applies
};

// No row expects 8 as a parsed number, so a result of 8 can only be the default.
constexpr std::int32_t kDefault = 8;

// Cut to 40 characters because one row stores 10000 digits.
void PrintTo(const IntegerReadCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.stored.substr(0, 40)) << " -> " << c.expected;
}

class IniIntegerReadTest : public IniFileFixture, public testing::WithParamInterface<IntegerReadCase> {};

// Decimal text may have one sign and must fit in 32 signed bits. Hexadecimal text, after "$" or
// "0x", takes no sign and may fill 32 bits, which are then read as two's complement: "$FFFFFFFF"
// gives -1, while the same number in decimal, 4294967295, gives the default. The whole text must
// be a number, so "12pt" is not read as 12.
TEST_P(IniIntegerReadTest, ReadsValueOrDefault) {
  Put(FilePath(), "[General]\nFontSize=" + GetParam().stored + "\n");
  EXPECT_EQ(Ini().ReadInteger("General", "FontSize", kDefault), GetParam().expected)
      << "stored: " << GetParam().stored;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, IniIntegerReadTest, testing::Values(
    IntegerReadCase{"12", 12}, IntegerReadCase{"+12", 12}, IntegerReadCase{"-12", -12},
    IntegerReadCase{"007", 7}, IntegerReadCase{"0", 0}, IntegerReadCase{"-0", 0},
    IntegerReadCase{" 12 ", 12}, IntegerReadCase{"\"12\"", 12},
    IntegerReadCase{"0x0C", 12}, IntegerReadCase{"0X0c", 12}, IntegerReadCase{"$0C", 12},
    IntegerReadCase{"$0c", 12}, IntegerReadCase{"0x1", 1}, IntegerReadCase{"$aBcD", 0xABCD},
    IntegerReadCase{"2", 2}, IntegerReadCase{"-1", -1},
    IntegerReadCase{"2147483647", INT32_MAX}, IntegerReadCase{"-2147483648", INT32_MIN},
    IntegerReadCase{"$7FFFFFFF", INT32_MAX}, IntegerReadCase{"0x80000000", INT32_MIN},
    IntegerReadCase{"$FFFFFFFF", -1}, IntegerReadCase{"0xfffffffe", -2},
    IntegerReadCase{"$000000000000FFFFFFFF", -1},  // leading zeros are not significant
    // Everything else gives the default.
    IntegerReadCase{"12pt", kDefault}, IntegerReadCase{"1 2", kDefault}, IntegerReadCase{"", kDefault},
    IntegerReadCase{"false", kDefault}, IntegerReadCase{"true", kDefault}, IntegerReadCase{"1e3", kDefault},
    IntegerReadCase{"1.0", kDefault}, IntegerReadCase{"+", kDefault}, IntegerReadCase{"-", kDefault},
    IntegerReadCase{"--1", kDefault}, IntegerReadCase{"+-1", kDefault}, IntegerReadCase{"$", kDefault},
    IntegerReadCase{"0x", kDefault}, IntegerReadCase{"0X", kDefault}, IntegerReadCase{"0x0x1", kDefault},
    IntegerReadCase{"$G", kDefault}, IntegerReadCase{"-$10", kDefault}, IntegerReadCase{"-0x10", kDefault},
    IntegerReadCase{"$-1", kDefault}, IntegerReadCase{"0b1", kDefault}, IntegerReadCase{"x12", kDefault},
    IntegerReadCase{"2147483648", kDefault}, IntegerReadCase{"-2147483649", kDefault},
    IntegerReadCase{"4294967295", kDefault}, IntegerReadCase{"99999999999999999999999999", kDefault},
    IntegerReadCase{"0x123456789", kDefault}, IntegerReadCase{"$100000000", kDefault},
    IntegerReadCase{std::string(10000, '9'), kDefault}, IntegerReadCase{"12\x00"s, kDefault},
    IntegerReadCase{"\xff\xfe", kDefault}, IntegerReadCase{"１２", kDefault}));
// clang-format on

struct BoolReadCase {
  std::string stored;
  // Rows with a word use the default that contradicts it, such as "false" with true. If the word
  // were understood, the result would differ from the default and the row would fail.
  bool def;
  bool expected;
};

void PrintTo(const BoolReadCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.stored) << " default " << c.def << " -> " << c.expected;
}

class IniBoolReadTest : public IniFileFixture, public testing::WithParamInterface<BoolReadCase> {};

// The value is read as an integer: zero is false and any other number is true, so "-1" and "0x10"
// are true. A number out of range, such as 2147483648, counts as no number, and the two rows for
// it show that the default comes back either way.
TEST_P(IniBoolReadTest, ReadsValueOrDefault) {
  Put(FilePath(), "[General]\nNoTitleBar=" + GetParam().stored + "\n");
  EXPECT_EQ(Ini().ReadBool("General", "NoTitleBar", GetParam().def), GetParam().expected)
      << "stored: " << GetParam().stored << " default: " << GetParam().def;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, IniBoolReadTest, testing::Values(
    BoolReadCase{"1", false, true}, BoolReadCase{"0", true, false}, BoolReadCase{"2", false, true},
    BoolReadCase{"-1", false, true}, BoolReadCase{"$0", true, false}, BoolReadCase{"0x10", false, true},
    BoolReadCase{"false", true, true}, BoolReadCase{"true", false, false}, BoolReadCase{"yes", false, false},
    BoolReadCase{"no", true, true}, BoolReadCase{"", true, true}, BoolReadCase{"", false, false},
    BoolReadCase{"2147483648", false, false}, BoolReadCase{"2147483648", true, true}));
// clang-format on

}  // namespace
}  // namespace sarvento
