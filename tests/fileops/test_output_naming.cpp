#include "fileops/anonymize.h"
#include "fileops/output_naming.h"
#include "platform/platform.h"
#include "platform/removal_watch.h"
#include "tests/support/synthetic_dicom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

std::string name(int counter) {
  char text[32];
  // Three is the least width, not a limit: 7 gives IMG_007.dcm and 1000 gives IMG_1000.dcm.
  std::snprintf(text, sizeof text, "IMG_%03d.dcm", counter);
  return text;
}

struct NamingCase {
  std::string what;
  std::vector<std::string> files;    // present before
  std::vector<std::string> folders;  // present before
  std::string expected;
};

TEST(OutputNaming, FirstFreeNameIsTaken) {
  const std::vector<NamingCase> cases = {
      {"empty folder", {}, {}, "IMG_000.dcm"},
      {"a gap", {"IMG_000.dcm", "IMG_002.dcm"}, {}, "IMG_001.dcm"},
      {"a folder takes the name", {}, {"IMG_000.dcm"}, "IMG_001.dcm"},
      {"other names do not count", {"img_000.dcm", "IMG_0.dcm", "IMG_000.DCM", "x.dcm"}, {}, "IMG_000.dcm"},
      {"extra zero padding is another name", {"IMG_0000.dcm", "IMG_0001.dcm"}, {}, "IMG_000.dcm"},
      {"names that are almost counters", {"IMG_00a.dcm", "IMG_-01.dcm", "IMG_000.dcm.bak"}, {}, "IMG_000.dcm"},
      {"later names do not fill the first", {"IMG_001.dcm", "IMG_002.dcm"}, {}, "IMG_000.dcm"},
      {"a huge counter is just a name", {"IMG_000.dcm", "IMG_99999999999.dcm"}, {}, "IMG_001.dcm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& f : c.files) testsupport::write_bytes(dir / f, "x");
    for (const auto& f : c.folders) fs::create_directory(dir / f);
    EXPECT_EQ(fileops::next_output_path(dir.path()), dir / c.expected);
  }
}

TEST(OutputNaming, ThousandthFileGetsFourDigits) {
  TempDir dir;
  for (int i = 0; i < 1000; ++i) testsupport::write_bytes(dir / name(i), "");
  EXPECT_EQ(fileops::next_output_path(dir.path()), dir / "IMG_1000.dcm");
}

TEST(OutputNaming, DanglingLinkTakesTheName) {
  TempDir dir;
  // The link's target is never created, so a check that follows links would report the name as
  // free.
  fs::create_symlink(dir / "gone", dir / "IMG_000.dcm");
  EXPECT_EQ(fileops::next_output_path(dir.path()), dir / "IMG_001.dcm");
}

TEST(OutputNaming, MissingFolderCountsAsEmpty) {
  TempDir dir;
  EXPECT_EQ(fileops::next_output_path(dir / "a" / "b"), dir / "a" / "b" / "IMG_000.dcm");
  // Asking for a name must not create the folder or its parent.
  EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST(OutputNaming, NameThatCannotBeTestedIsAnErrorNotAnEndlessSearch) {
  // A folder name longer than the file system allows makes every test of a
  // candidate fail; the search must stop with that error.
  TempDir dir;
  EXPECT_THROW(fileops::next_output_path(dir / std::string(300, 'a')), fs::filesystem_error);
}

// Successive searches in one folder, with a change between them: each search
// must see the folder as it is at that moment, not as an earlier one saw it.
struct ChangeCase {
  std::string what;
  std::function<void(const fs::path&)> change;
  std::string expected;
};

TEST(OutputNaming, EachSearchSeesTheFolderAsItIsNow) {
  const std::vector<ChangeCase> cases = {
      {"nothing changed", [](const fs::path&) {}, "IMG_003.dcm"},
      {"a file removed", [](const fs::path& d) { fs::remove(d / "IMG_001.dcm"); }, "IMG_001.dcm"},
      {"a file renamed away",
       [](const fs::path& d) { fs::rename(d / "IMG_000.dcm", d / "kept.dcm"); }, "IMG_000.dcm"},
      {"a file made by someone else",
       [](const fs::path& d) { testsupport::write_bytes(d / "IMG_003.dcm", "x"); }, "IMG_004.dcm"},
      {"a folder made and removed",
       [](const fs::path& d) {
         fs::create_directory(d / "IMG_003.dcm");
         fs::remove(d / "IMG_002.dcm");
       },
       "IMG_002.dcm"},
      {"the folder replaced by an empty one",
       [](const fs::path& d) {
         fs::rename(d, fs::path(d.string() + ".old"));
         fs::create_directory(d);
       },
       "IMG_000.dcm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path folder = dir / "watch";
    fs::create_directory(folder);
    for (int i = 0; i < 3; ++i) {
      const fs::path next = fileops::next_output_path(folder);
      ASSERT_EQ(next, folder / name(i));
      testsupport::write_bytes(next, "x");
    }
    c.change(folder);
    EXPECT_EQ(fileops::next_output_path(folder), folder / c.expected);
  }
}

TEST(OutputNaming, AnotherFolderBetweenSearchesIsListedItself) {
  TempDir first, second;
  testsupport::write_bytes(first / "IMG_000.dcm", "x");
  EXPECT_EQ(fileops::next_output_path(first.path()), first / "IMG_001.dcm");
  EXPECT_EQ(fileops::next_output_path(second.path()), second / "IMG_000.dcm");
  testsupport::write_bytes(second / "IMG_000.dcm", "x");
  fs::remove(first / "IMG_000.dcm");
  EXPECT_EQ(fileops::next_output_path(first.path()), first / "IMG_000.dcm");
}

// Another writer that takes the target name between the search's test and
// the rename, as often as a case says: a real entry appears at the target
// just before the real rename, which must refuse it.
struct Intruder {
  int takes = 0;           // renames before which the target is taken
  bool as_folder = false;  // a folder takes the name instead of a file
  bool unseen = false;     // the refusal comes with no entry a test could see
  std::vector<std::string> tried{};
};
Intruder intruder;

void rename_with_intruder(const fs::path& from, const fs::path& to) {
  intruder.tried.push_back(to.filename().string());
  if (intruder.unseen && to.filename() == "IMG_000.dcm")
    throw fs::filesystem_error("rename_no_replace", from, to,
                               std::make_error_code(std::errc::file_exists));
  if (intruder.takes > 0) {
    --intruder.takes;
    if (intruder.as_folder)
      fs::create_directory(to);
    else
      testsupport::write_bytes(to, "the other writer's copy");
  }
  platform::rename_no_replace(from, to);
}

struct RaceCase {
  std::string what;
  std::vector<std::string> present;  // before the search
  Intruder intruder;
  std::string expected;
  std::vector<std::string> tried;
};

TEST(OutputNaming, ANameTakenBetweenTestAndRenameIsNeverReplaced) {
  const std::vector<RaceCase> cases = {
      {"taken once", {}, {1}, "IMG_001.dcm", {"IMG_000.dcm", "IMG_001.dcm"}},
      {"taken three times in a row", {}, {3}, "IMG_003.dcm",
       {"IMG_000.dcm", "IMG_001.dcm", "IMG_002.dcm", "IMG_003.dcm"}},
      {"taken by a folder", {}, {1, true}, "IMG_001.dcm", {"IMG_000.dcm", "IMG_001.dcm"}},
      {"a gap taken, the search goes on past the names there", {"IMG_000.dcm", "IMG_002.dcm"}, {1},
       "IMG_003.dcm", {"IMG_001.dcm", "IMG_003.dcm"}},
      // The rename's refusal is the truth, even where no test sees an entry:
      // that name is not tried again.
      {"refused with nothing to see", {}, {0, false, true}, "IMG_001.dcm",
       {"IMG_000.dcm", "IMG_001.dcm"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& f : c.present) testsupport::write_bytes(dir / f, "present before");
    const fs::path staged = fileops::staging_path(dir.path());
    testsupport::write_bytes(staged, "the new copy");
    intruder = c.intruder;

    EXPECT_EQ(fileops::move_to_free_output_name(staged, dir.path(), rename_with_intruder),
              dir / c.expected);
    EXPECT_EQ(intruder.tried, c.tried);
    EXPECT_EQ(testsupport::read_bytes(dir / c.expected), "the new copy");
    EXPECT_FALSE(fs::exists(staged));
    for (const auto& f : c.present) EXPECT_EQ(testsupport::read_bytes(dir / f), "present before");
    // Every copy the other writer made is still its own.
    int others = 0;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (entry.is_regular_file() && testsupport::read_bytes(entry.path()) == "the other writer's copy")
        ++others;
    EXPECT_EQ(others, c.intruder.as_folder ? 0 : c.intruder.takes);
    if (c.intruder.unseen) continue;
    // The names taken meanwhile count as taken for the next search.
    EXPECT_EQ(fileops::next_output_path(dir.path()),
              dir / name(std::stoi(c.expected.substr(4, 3)) + 1));
  }
}

TEST(OutputNaming, StagingNamesAreHiddenUniqueAndNoOutputName) {
  TempDir dir;
  std::set<fs::path> seen;
  for (int i = 0; i < 100; ++i) {
    const fs::path staged = fileops::staging_path(dir.path());
    const std::string file_name = staged.filename().string();
    EXPECT_EQ(staged.parent_path(), dir.path());
    EXPECT_EQ(file_name[0], '.') << file_name;
    EXPECT_NE(fs::path(file_name).extension(), ".dcm");
    EXPECT_TRUE(fileops::is_staging_name(file_name)) << file_name;
    EXPECT_TRUE(seen.insert(staged).second) << "twice: " << file_name;
  }
  for (const char* other : {"IMG_000.dcm", ".varnox-copy-.part", "x.part", ""})
    EXPECT_FALSE(fileops::is_staging_name(other)) << other;
}

// The kept listing of a folder holds while copies leave it under their
// staging names (every copy does, on its rename); any other removal ends it.
struct WatchCase {
  std::string what;
  std::function<void(const fs::path&)> change;
  bool lost;
};

TEST(OutputNaming, StagedCopiesLeavingTheFolderKeepItsListing) {
  // More staged copies than one read of the watch's events takes.
  const auto many_copies = [](const fs::path& d) {
    for (int i = 1; i <= 300; ++i) {
      const fs::path staged = fileops::staging_path(d);
      testsupport::write_bytes(staged, "x");
      fs::rename(staged, d / name(i));
    }
  };
  const std::vector<WatchCase> cases = {
      {"a staged copy renamed to its name",
       [](const fs::path& d) {
         const fs::path staged = fileops::staging_path(d);
         testsupport::write_bytes(staged, "x");
         fs::rename(staged, d / "IMG_005.dcm");
       },
       false},
      {"many staged copies renamed", many_copies, false},
      {"many staged copies, then an output name removed",
       [&](const fs::path& d) {
         many_copies(d);
         fs::remove(d / "IMG_000.dcm");
       },
       true},
      {"a failed staged copy removed",
       [](const fs::path& d) {
         const fs::path staged = fileops::staging_path(d);
         testsupport::write_bytes(staged, "x");
         fs::remove(staged);
       },
       false},
      {"an output name removed", [](const fs::path& d) { fs::remove(d / "IMG_000.dcm"); }, true},
      {"another file renamed away",
       [](const fs::path& d) { fs::rename(d / "other.txt", d / "IMG_009.dcm"); }, true},
      {"a staged copy, then an output name removed",
       [](const fs::path& d) {
         const fs::path staged = fileops::staging_path(d);
         testsupport::write_bytes(staged, "x");
         fs::rename(staged, d / "IMG_005.dcm");
         fs::remove(d / "IMG_000.dcm");
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    testsupport::write_bytes(dir / "IMG_000.dcm", "x");
    testsupport::write_bytes(dir / "other.txt", "x");
    platform::RemovalWatch watch(dir.path(), fileops::is_staging_name);
    if (!watch.reliable()) GTEST_SKIP() << "no removal watch on this file system";
    c.change(dir.path());
    EXPECT_EQ(watch.may_have_lost_entries(dir.path()), c.lost);
  }
}

}  // namespace
