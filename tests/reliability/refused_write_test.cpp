// Writes that the system refuses, in ways that stop a write even when the tests run as root: the
// write fails with the program's message, the old file stays byte for byte, nothing is left beside
// it, and a save that fails part-way keeps exactly the keys written before the failure.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/inifile.h"
#include "reliability_fixture.h"
#include "settings_generation.h"

namespace sarvento::reliability {
namespace {

namespace fs = std::filesystem;

const std::string kOldFile =
    "; kept by hand\r\n[Base]\r\nFrom=16\r\nTo=10\r\n\r\n[General]\r\nFontName=Courier New\r\nTop=1\r\n";

// Lowers a soft resource limit for the life of the object, as `ulimit` does for a shell's children.
class SoftLimit {
 public:
  SoftLimit(int resource, rlim_t value) : resource_(resource) {
    getrlimit(resource_, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = value;
    ok_ = setrlimit(resource_, &lowered) == 0;
  }
  ~SoftLimit() { setrlimit(resource_, &saved_); }
  SoftLimit(const SoftLimit&) = delete;
  SoftLimit& operator=(const SoftLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  int resource_;
  rlimit saved_{};
  bool ok_ = false;
};

// The message of the write's failure; nothing when it did not fail.
std::optional<std::string> WriteFailure(TIniFile& ini) {
  try {
    ini.WriteString("General", "FontName", "DejaVu Sans Mono");
  } catch (const EIniFileException& e) {
    return e.what();
  }
  return std::nullopt;
}

class RefusedWriteTest : public TempDirTest {
 protected:
  fs::path File() const { return dir_ / kSettingsFileName; }
  TIniFile Ini() const { return TIniFile(std::string(kSettingsFileName), dir_); }
};

TEST_F(RefusedWriteTest, ReadOnlyDirectoryKeepsTheOldFile) {
  Put(File(), kOldFile);
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  // Root (or CAP_DAC_OVERRIDE) writes into a read-only directory anyway; the other cases of this
  // file refuse the write in ways that hold for root too.
  const fs::path probe = dir_ / "probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe.c_str());
    GTEST_SKIP() << "this process may write into a read-only directory";
  }
  TIniFile ini = Ini();
  EXPECT_EQ(WriteFailure(ini), "Unable to write to sarvento.ini");
  EXPECT_EQ(Get(File()), kOldFile);
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{"sarvento.ini"});
}

// The sanitizers' runtime needs file descriptors of its own (UndefinedBehaviorSanitizer probes memory
// through a pipe before it trusts a vtable), so without any it reports errors that are none.
#if defined(__SANITIZE_ADDRESS__)
#define SARVENTO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define SARVENTO_SANITIZED 1
#endif
#endif

TEST_F(RefusedWriteTest, NoFileDescriptorLeftKeepsTheOldFile) {
#ifdef SARVENTO_SANITIZED
  GTEST_SKIP() << "the sanitizers cannot run without file descriptors";
#endif
  Put(File(), kOldFile);
  TIniFile ini = Ini();
  std::optional<std::string> failure;
  {
    // Every open fails with EMFILE, whoever the user is.
    SoftLimit noFiles(RLIMIT_NOFILE, 0);
    ASSERT_TRUE(noFiles.ok());
    failure = WriteFailure(ini);
  }
  EXPECT_EQ(failure, "Unable to write to sarvento.ini");
  EXPECT_EQ(Get(File()), kOldFile);
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{"sarvento.ini"});
  // And reads under the same limit fall back to the defaults instead of failing.
  std::string read;
  {
    SoftLimit noFiles(RLIMIT_NOFILE, 0);
    ASSERT_TRUE(noFiles.ok());
    read = ini.ReadString("General", "FontName", "!!!");
  }
  EXPECT_EQ(read, "!!!");
}

// A file-size limit that the save crosses part-way: the writes before it land, the one that would
// cross it fails with the program's message, the file is the old one with exactly those keys new,
// and no temporary file is left.
TEST_F(RefusedWriteTest, FileSizeLimitPartWayThroughASave) {
  // From generation 9 to 10 the file grows at From (+1), To (+1), then FontName (+2).
  for (std::size_t i = 0; i < kSaveOrder.size(); ++i) {
    WriteKey(dir_, i, 9);
  }
  const auto oldSize = fs::file_size(File());
  std::optional<std::size_t> failedAt;
  std::string message;
  {
    SoftLimit limit(RLIMIT_FSIZE, oldSize + 2);
    ASSERT_TRUE(limit.ok());
    for (std::size_t i = 0; i < kSaveOrder.size() && !failedAt; ++i) {
      try {
        WriteKey(dir_, i, 10);
      } catch (const EIniFileException& e) {
        failedAt = i;
        message = e.what();
      }
    }
  }
  ASSERT_EQ(failedAt, std::optional<std::size_t>(2)) << "the save did not fail at FontName";
  EXPECT_EQ(message, "Unable to write to sarvento.ini");
  EXPECT_EQ(Entries(dir_), std::vector<std::string>{"sarvento.ini"});
  const fs::path scratch = ScratchDirectory();
  const Inspection after = Inspect(dir_, scratch);
  fs::remove_all(scratch);
  ASSERT_TRUE(after.ok) << after.problem;
  EXPECT_EQ(after.state, (SaveState{10, 2}));
}

}  // namespace
}  // namespace sarvento::reliability
