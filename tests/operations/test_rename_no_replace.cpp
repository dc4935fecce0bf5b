// A rename that never replaces: an existing target is refused with both files
// kept, and every other failure loses nothing either. Both the native rename
// and the link-then-unlink fallback are held to the same cases.
#include "platform/platform.h"
#ifndef _WIN32
#include "platform/rename_fallback.h"
#endif
#include "tests/operations/other_volume.h"
#include "tests/support/synthetic_dicom.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using testsupport::read_bytes;
using testsupport::write_bytes;

using RenameFn = std::function<void(const fs::path&, const fs::path&)>;

// Pairs a rename function with the label that goes into the test names, so that each
// implementation runs through the same cases.
struct Implementation {
  const char* name;
  RenameFn rename;
};

const Implementation kImplementations[] = {
    {"native", platform::rename_no_replace},
#ifndef _WIN32
    {"fallback", platform::detail::link_then_unlink},
#endif
};

// The three flags describe the disk before the call. A taken target needs its folder, so
// target_exists must not be combined with an absent target folder.
struct Case {
  const char* name;
  bool source_exists;
  bool target_exists;
  bool target_folder_exists;
  std::optional<std::errc> error;  // none: the rename succeeds
};

// When the source is missing and the target is taken, the missing source is the error expected, so
// an implementation must not report the taken target first.
const Case kCases[] = {
    {"free_target", true, false, true, std::nullopt},
    {"taken_target", true, true, true, std::errc::file_exists},
    {"missing_source", false, false, true, std::errc::no_such_file_or_directory},
    {"missing_source_taken_target", false, true, true, std::errc::no_such_file_or_directory},
    {"missing_target_folder", true, false, false, std::errc::no_such_file_or_directory},
};

class RenameNoReplace
    : public ::testing::TestWithParam<std::tuple<Implementation, Case>> {
 protected:
  testsupport::TempDir tmp;
};

TEST_P(RenameNoReplace, LosesNothing) {
  const auto& [impl, c] = GetParam();
  const fs::path from = tmp / "staged.dcm";
  // The "absent" folder is never created, so the target's parent is missing.
  const fs::path folder = c.target_folder_exists ? tmp.path() : tmp / "absent";
  const fs::path to = folder / "IMG_000.dcm";
  if (c.source_exists) write_bytes(from, "moving file");
  if (c.target_exists) write_bytes(to, "file already there");

  if (!c.error) {
    impl.rename(from, to);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(read_bytes(to), "moving file");
    return;
  }
  try {
    impl.rename(from, to);
    // FAIL returns from the test without throwing, so the handler below does not see it.
    FAIL() << "the rename did not fail";
  } catch (const fs::filesystem_error& error) {
    // Two error codes are equal only when value and category both match, so the rename has to
    // report its error in the generic category.
    EXPECT_EQ(error.code(), std::make_error_code(*c.error)) << error.what();
    EXPECT_EQ(error.path1(), from);
    EXPECT_EQ(error.path2(), to);
  }
  // After a failure the source must be intact and the target as it was. For the fallback this
  // means that no new link may stay behind.
  if (c.source_exists) {
    EXPECT_EQ(read_bytes(from), "moving file");
  }
  if (c.target_exists)
    EXPECT_EQ(read_bytes(to), "file already there");
  else
    EXPECT_FALSE(fs::exists(to));
}

// Each implementation meets each case: 2 x 5 = 10 tests, or 5 on Windows, with names such as
// native_free_target.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenameNoReplace,
    ::testing::Combine(::testing::ValuesIn(kImplementations), ::testing::ValuesIn(kCases)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

class RenameAcrossVolumes : public ::testing::TestWithParam<Implementation> {};

TEST_P(RenameAcrossVolumes, FailsAndKeepsTheFile) {
  const optest::OtherVolumeFolder elsewhere;
  // On Windows the folder has no path, so the test is skipped there.
  if (!elsewhere.path()) GTEST_SKIP() << "no second file system to move to";
  testsupport::TempDir tmp;
  const fs::path from = tmp / "staged.dcm";
  const fs::path to = *elsewhere.path() / "IMG_000.dcm";
  write_bytes(from, "moving file");
  try {
    GetParam().rename(from, to);
    FAIL() << "the rename crossed file systems";
  } catch (const fs::filesystem_error& error) {
    // A rename that quietly copied and deleted instead would not throw, and would end at the FAIL
    // above.
    EXPECT_EQ(error.code(), std::make_error_code(std::errc::cross_device_link));
  }
  EXPECT_EQ(read_bytes(from), "moving file");
  EXPECT_FALSE(fs::exists(to));
}

INSTANTIATE_TEST_SUITE_P(Implementations, RenameAcrossVolumes,
                         ::testing::ValuesIn(kImplementations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SameVolume, TellsWhetherARenameCanReach) {
  testsupport::TempDir tmp;
  fs::create_directories(tmp / "a" / "b");
  EXPECT_TRUE(platform::same_volume(tmp.path(), tmp / "a" / "b"));
  // Holds because the tests' own folders lie under the system temporary folder.
  EXPECT_TRUE(platform::same_volume(tmp / "a", fs::temp_directory_path()));
  const optest::OtherVolumeFolder elsewhere;
  if (elsewhere.path()) {
    // Asked in both directions, since the answer must not depend on the order of the arguments.
    EXPECT_FALSE(platform::same_volume(tmp.path(), *elsewhere.path()));
    EXPECT_FALSE(platform::same_volume(*elsewhere.path(), tmp / "a"));
  }
  // A missing path must throw in either position; an answer of false would pass it off as another
  // volume.
  EXPECT_THROW(platform::same_volume(tmp / "missing", tmp.path()), fs::filesystem_error);
  EXPECT_THROW(platform::same_volume(tmp.path(), tmp / "missing"), fs::filesystem_error);
}

}  // namespace
