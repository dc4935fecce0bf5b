// Without a window: detail records, folder searches, text forms, repaint pacing.
#include "fileops/dicom_dataset.h"
#include "fileops/hashing.h"
#include "fileops/input_entries.h"
#include "tests/support/log_capture.h"
#include "tests/support/synthetic_dicom.h"
#include "ui/file_detail_record.h"
#include "ui/folder_listing.h"
#include "ui/list_text.h"
#include "ui/progress.h"
#include "ui/varnox_app.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdatset.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace fs = std::filesystem;
using testsupport::SyntheticImage;
using testsupport::TempDir;
using testsupport::write_synthetic_dicom;

namespace {

// The path goes in twice: once to read the data set, once for the record, whose first column shows
// the file name. An exception from either step passes through to the caller, and the refusal tests
// below depend on that.
ui::FileDetailRecord record_of(const fs::path& file) {
  return ui::make_file_detail_record(fileops::DicomDataset::read(file), file);
}

// The tag is captured by value because the callback stays in the returned image and runs after
// this function has ended. The result of the deletion is not looked at, so a tag the image never
// had would go unnoticed.
SyntheticImage without(DcmTagKey tag) {
  SyntheticImage img;
  img.customize = [tag](DcmDataset& ds) { ds.findAndDeleteElement(tag); };
  return img;
}

}  // namespace

// One instance number and the exact text expected in column 2. An empty optional stands for an
// image without the element, which is different from the number 0.
struct InstanceCase {
  std::optional<int> instance;
  const char* shown;
};

class InstanceNumberColumn : public ::testing::TestWithParam<InstanceCase> {};

// The width of three counts the minus sign, as printf's %03d does: -5 becomes "-05", not "-005".
// Three is a minimum, so 1234 keeps its four digits, and an absent number gives three dots instead
// of zeros.
TEST_P(InstanceNumberColumn, IsZeroPaddedToThreeLikePrintf) {
  TempDir tmp;
  SyntheticImage img;
  img.instance_number = GetParam().instance;
  write_synthetic_dicom(tmp / "x.dcm", img);
  EXPECT_EQ(record_of(tmp / "x.dcm").row_values[2], GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstanceNumberColumn,
                         ::testing::Values(InstanceCase{7, "007"}, InstanceCase{1234, "1234"},
                                           InstanceCase{-5, "-05"}, InstanceCase{0, "000"},
                                           InstanceCase{std::nullopt, "..."}));

// Leaves out four optional elements at once and expects a record all the same, with "..." in each
// place they would fill. The series UID stays in the image, since a record cannot be made without
// it.
TEST(FileDetailRecord, MissingOptionalElementsShowThreeDotsInRowAndSeriesFields) {
  TempDir tmp;
  SyntheticImage img;
  img.study_description.reset();
  img.series_description.reset();
  img.slice_location.reset();
  // Deletes the element itself, so this tests an absent name and not one that is present but
  // empty.
  img.customize = [](DcmDataset& ds) { ds.findAndDeleteElement(DCM_PatientName); };
  write_synthetic_dicom(tmp / "IMG_004.dcm", img);

  const auto r = record_of(tmp / "IMG_004.dcm");
  EXPECT_EQ(r.row_values[0], "IMG_004.dcm");
  EXPECT_EQ(r.row_values[1], "...");
  EXPECT_EQ(r.row_values[3], "...");
  EXPECT_EQ(r.row_values[4], "...");
  EXPECT_EQ(r.row_values[5], "...");
  EXPECT_EQ(r.row_values[7], img.series_uid);
  EXPECT_EQ(r.series.series_instances_uid, img.series_uid);
  EXPECT_EQ(r.series.series_description, "...");
  EXPECT_EQ(r.series.study_description, "...");
  EXPECT_EQ(r.series.name, "...");
}

// Two images with the same pixels but a different patient name, series UID and study description
// must get the same hash. A hash taken over the whole file would differ between them.
TEST(FileDetailRecord, PixelHashIsBlake3OfTheRawPixelBytesWhateverTheHeaders) {
  TempDir tmp;
  SyntheticImage a, b;
  b.patient_name = "Other^Person";
  b.series_uid = "1.2.3.99";
  b.study_description = "ANOTHER";
  write_synthetic_dicom(tmp / "a.dcm", a);
  write_synthetic_dicom(tmp / "b.dcm", b);
  const auto ds = fileops::DicomDataset::read(tmp / "a.dcm");
  const auto bytes = ds.pixel_data_bytes();
  const auto ra = record_of(tmp / "a.dcm");
  EXPECT_EQ(ra.pixel_hash, fileops::blake3_hex(bytes.data(), bytes.size()));
  // A BLAKE3 digest is 32 bytes by default, and two hex digits per byte make 64 characters.
  EXPECT_EQ(ra.pixel_hash.size(), 64u);
  EXPECT_EQ(ra.row_values[6], ra.pixel_hash);
  EXPECT_EQ(record_of(tmp / "b.dcm").pixel_hash, ra.pixel_hash);
}

// The parameter is the tag of the element deleted from an otherwise complete image.
class RecordRefused : public ::testing::TestWithParam<DcmTagKey> {};

TEST_P(RecordRefused, WithoutSeriesInstanceUidOrPixelData) {
  TempDir tmp;
  // Writing the file stays outside the expectation, so an exception from the writer fails the test
  // instead of passing for a refusal.
  write_synthetic_dicom(tmp / "x.dcm", without(GetParam()));
  EXPECT_ANY_THROW(record_of(tmp / "x.dcm"));
}

// These two elements are required. Other missing elements, such as the patient name or the slice
// location, only turn into three dots.
INSTANTIATE_TEST_SUITE_P(Cases, RecordRefused,
                         ::testing::Values(DCM_SeriesInstanceUID, DCM_PixelData));

// Checks the columns against sample files that this project did not generate, among them a
// big-endian and a JPEG 2000 one. Columns 0 and 6, the file name and the pixel hash, are left out
// of the table.
TEST(FileDetailRecord, RealWorldFiles) {
  struct Case {
    const char* file;
    std::array<const char*, 6> columns;  // 1..5 and 7
  };
  const Case cases[] = {
      {"CT_small.dcm",
       {"e+1", "001", "CompressedSamples^CT1", "...", "-77.2040634155",
        "1.3.6.1.4.1.5962.1.3.1.1.20040119072730.12322"}},
      {"MR_small_bigendian.dcm",
       {"...", "001", "CompressedSamples^MR1", "...", "0.0000",
        "1.3.6.1.4.1.5962.1.3.4.1.20040826185059.5457"}},
      {"JPEG2000.dcm",
       {"Whole Body Bone", "003", "CompressedSamples^NM1", "...", "...",
        "1.3.6.1.4.1.5962.1.3.8.1.20040826185059.5457"}},
  };
  for (const auto& c : cases) {
    const auto r = record_of(testsupport::pydicom_file(c.file));
    // The sixth entry is column 7, not column 6, so index 5 in a failure message points to the
    // series UID.
    const std::array<std::string, 6> got{r.row_values[1], r.row_values[2], r.row_values[3],
                                         r.row_values[4], r.row_values[5], r.row_values[7]};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.columns[i]) << c.file << " " << i;
  }
  EXPECT_ANY_THROW(record_of(testsupport::pydicom_file("rtplan.dcm")));  // no PixelData
}

// The expected order is worked out at run time because a folder's listing order depends on the
// file system. A fixed list of paths could pass on one machine and fail on another.
TEST(FolderSearch, OwnFilesFirstThenEachSubfolderCompletelyInListingOrder) {
  TempDir tmp;
  const fs::path in = tmp / "in";
  for (const char* d : {"x/deep", "y", "z.dcm"}) fs::create_directories(in / d);
  for (const char* f : {"top.dcm", "TOP2.DCM", "skip.txt", "x/x1.dcm", "x/deep/d1.Dcm",
                        "y/y1.dcm", "z.dcm/inside.dcm"})
    testsupport::write_bytes(in / f, "x");

  const auto found = ui::find_dcm_files(in);

  // Expected order built from the system's own listing order.
  std::vector<fs::path> expected;
  // A std::function, because the lambda has to call itself by name. It appends to the shared
  // expected list, so the order of the calls is the order of the result.
  std::function<void(const fs::path&)> walk = [&](const fs::path& folder) {
    std::vector<fs::path> subs;
    for (const auto& p : ui::list_folder(folder)) {
      // The folder test comes before the name test. Otherwise z.dcm would be listed as a file and
      // inside.dcm below it would never be reached.
      if (fs::is_directory(p)) subs.push_back(p);
      else if (fileops::has_dcm_name(p)) expected.push_back(p);
    }
    // Subfolders wait until the whole listing has been read. Descending inside the loop above
    // would mix their files in among the folder's own.
    for (const auto& s : subs) walk(s);
  };
  walk(in);
  EXPECT_EQ(found, expected);
  // Seven files were written and skip.txt does not count. The fixed number also guards against the
  // search and the walk both coming back empty and so agreeing.
  EXPECT_EQ(found.size(), 6u);
  // A folder named like a DICOM file is searched, not taken.
  EXPECT_EQ(std::count(found.begin(), found.end(), in / "z.dcm"), 0);
}

TEST(FolderSearch, FolderWithoutReadPermissionContributesNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempDir tmp;
  fs::create_directories(tmp / "in" / "locked");
  testsupport::write_bytes(tmp / "in" / "a.dcm", "x");
  testsupport::write_bytes(tmp / "in" / "locked" / "b.dcm", "x");
  fs::permissions(tmp / "in" / "locked", fs::perms::none);
  const auto found = ui::find_dcm_files(tmp / "in");
  // Permissions are given back before the check, so that the folder can be entered again, for
  // instance to delete it. Nothing between the two calls may leave the test early.
  fs::permissions(tmp / "in" / "locked", fs::perms::owner_all);
  EXPECT_EQ(found, (std::vector<fs::path>{tmp / "in" / "a.dcm"}));
}

// A folder that does not exist gives an empty result from both functions, not an exception.
TEST(FolderSearch, MissingFolderListsNothing) {
  TempDir tmp;
  EXPECT_TRUE(ui::find_dcm_files(tmp / "nope").empty());
  EXPECT_TRUE(ui::list_folder(tmp / "nope").empty());
}

// Trees that a radiographer's input folder really holds: USB sticks written
// by macOS, studies linked in, FIFOs and devices named like images, and the
// watch folder itself inside the input folder.
struct SearchCase {
  // Also used as the last part of the test's name, so it may hold only letters, digits and
  // underscores.
  const char* name;
  // Runs when the input folder exists but the watch folder does not. A case that needs the watch
  // folder on disk creates it itself.
  std::function<void(const fs::path& in, const fs::path& watch)> build;
  std::vector<std::string> found;  // names of the files found, sorted
  std::size_t warnings;            // one per special file left out
  const char* watch = "watch";     // the watch folder, relative to the test folder
};
// GoogleTest finds this function by the argument's type. Without it, a failure would print the raw
// bytes of the case.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class FolderSearchOf : public ::testing::TestWithParam<SearchCase> {};

// Builds one tree, searches it and compares sorted file names, since listing order is not fixed.
// The names are kept in a vector, not a set, so a file reached twice through links shows up twice
// and fails.
TEST_P(FolderSearchOf, TakesWhatAGlobTakesOnceAndLeavesOutTheWatchFolder) {
  TempDir tmp;
  const fs::path in = tmp / "in", watch = tmp / GetParam().watch;
  fs::create_directories(in);
  GetParam().build(in, watch);
  // Starts after the tree is built, so that only messages logged from the search onwards are
  // counted.
  testsupport::LogCapture log;

  const auto found = ui::find_dcm_files(in, watch);

  std::vector<std::string> names;
  for (const auto& path : found) names.push_back(path.filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, GetParam().found);
  EXPECT_EQ(log.records_at("warning").size(), GetParam().warnings);
  for (const auto& record : log.records_at("warning"))
    EXPECT_NE(record.message.find("not a regular file"), std::string::npos) << record.message;
}

INSTANTIATE_TEST_SUITE_P(
    Trees, FolderSearchOf,
    ::testing::Values(
        SearchCase{"HiddenFilesAndFoldersAreSkipped",
                   [](const fs::path& in, const fs::path&) {
                     // Two rules are mixed here: names that start with a dot, and ordinary names
                     // below a folder that does, such as .git/g.dcm. Only a.dcm and sub/b.dcm have
                     // neither.
                     for (const char* f : {"a.dcm", "._a.dcm", ".dcm", ".Trashes/t.dcm",
                                           "sub/b.dcm", "sub/._b.dcm", "sub/.git/g.dcm"}) {
                       fs::create_directories((in / f).parent_path());
                       testsupport::write_bytes(in / f, "x");
                     }
                   },
                   {"a.dcm", "b.dcm"}, 0},
        SearchCase{"LinkedFolderIsSearched",
                   [](const fs::path& in, const fs::path&) {
                     // This folder stands beside the input folder, so the link is the only way for
                     // the search to reach l.dcm.
                     fs::create_directories(in.parent_path() / "elsewhere" / "deep");
                     testsupport::write_bytes(in.parent_path() / "elsewhere" / "deep" / "l.dcm", "x");
                     fs::create_directory_symlink(in.parent_path() / "elsewhere", in / "study");
                   },
                   {"l.dcm"}, 0},
        SearchCase{"LinkLoopsEndAndEachRealFolderIsSearchedOnce",
                   [](const fs::path& in, const fs::path&) {
                     fs::create_directories(in / "sub");
                     testsupport::write_bytes(in / "sub" / "s.dcm", "x");
                     // Relative link targets count from the folder that holds the link: sub/up
                     // leads back to the input folder, self to the input folder again, and again
                     // to sub. So s.dcm has endless paths, such as sub/up/sub/s.dcm, and must
                     // still be found once.
                     fs::create_directory_symlink("..", in / "sub" / "up");
                     fs::create_directory_symlink(".", in / "self");
                     fs::create_directory_symlink("sub", in / "again");
                   },
                   {"s.dcm"}, 0},
        SearchCase{"WatchFolderInsideIsLeftOut",
                   [](const fs::path& in, const fs::path&) {
                     testsupport::write_bytes(in / "a.dcm", "x");
                     // This is the watch folder, given as "in/out" at the end of the case. Files
                     // directly in it and files further below must both stay out.
                     fs::create_directories(in / "out" / "deeper");
                     testsupport::write_bytes(in / "out" / "IMG_000.dcm", "copy");
                     testsupport::write_bytes(in / "out" / "deeper" / "d.dcm", "below");
                   },
                   {"a.dcm"}, 0, "in/out"},
        SearchCase{"LinkToTheWatchFolderIsLeftOut",
                   [](const fs::path& in, const fs::path& watch) {
                     testsupport::write_bytes(in / "a.dcm", "x");
                     // Here the watch folder lies outside the input folder and is reached only
                     // through the link, so comparing paths without following links would not
                     // recognise it.
                     fs::create_directories(watch);
                     testsupport::write_bytes(watch / "IMG_000.dcm", "copy");
                     fs::create_directory_symlink(watch, in / "shortcut");
                   },
                   {"a.dcm"}, 0},
        SearchCase{"SpecialFilesAreLeftOutWithAWarning",
                   [](const fs::path& in, const fs::path&) {
                     testsupport::write_bytes(in / "a.dcm", "x");
                     fs::create_directories(in / "sub");
                     // A FIFO without a writer blocks whoever opens it for reading, so it has to
                     // be left out before that. ASSERT_EQ may stand here because the builder
                     // returns nothing.
                     ASSERT_EQ(::mkfifo((in / "sub" / "x.dcm").c_str(), 0600), 0);
                     fs::create_symlink("/dev/null", in / "null.dcm");
                     // A name whose file is gone is taken: reading it says so.
                     fs::create_symlink(in / "moved-away", in / "gone.dcm");
                   },
                   {"a.dcm", "gone.dcm"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether emptying the watch folder w would take an input with it.
struct WithinCase {
  const char* name;
  const char* input;  // relative to the test folder, which holds w/, w/sub/, other/
  // The same answer is expected whether the watch folder is given by its own path or through a
  // link to it.
  bool inside;
};
void PrintTo(const WithinCase& c, std::ostream* os) { *os << c.name; }

class InputWithinWatchFolder : public ::testing::TestWithParam<WithinCase> {};

// Sets up one fixed tree for every case, then asks about one input twice: against the real folder
// w and against w_link, which points to it.
TEST_P(InputWithinWatchFolder, AnySpellingAfterLinks) {
  TempDir tmp;
  fs::create_directories(tmp / "w" / "sub");
  fs::create_directories(tmp / "other");
  // Its name begins with that of the watch folder, so a plain comparison of the path texts would
  // wrongly put w2 inside w.
  fs::create_directories(tmp / "w2");
  testsupport::write_bytes(tmp / "w" / "scan.dcm", "x");
  testsupport::write_bytes(tmp / "other" / "scan.dcm", "x");
  // This link and the next cross over: one stands outside and leads in, the other stands inside
  // and leads out. Both count as inside, so where a path stands matters as well as where it leads.
  fs::create_symlink(tmp / "w" / "scan.dcm", tmp / "other" / "to_w.dcm");
  fs::create_symlink(tmp / "other" / "scan.dcm", tmp / "w" / "to_other.dcm");
  fs::create_directory_symlink(tmp / "w", tmp / "w_link");
  EXPECT_EQ(ui::lies_within(tmp / GetParam().input, tmp / "w"), GetParam().inside);
  EXPECT_EQ(ui::lies_within(tmp / GetParam().input, tmp / "w_link"), GetParam().inside);
}

// The watch folder counts as within itself, its parent does not, and a path that does not exist is
// outside.
INSTANTIATE_TEST_SUITE_P(
    Spellings, InputWithinWatchFolder,
    ::testing::Values(WithinCase{"FileInside", "w/scan.dcm", true},
                      WithinCase{"FileInsideDotted", "w/./sub/../scan.dcm", true},
                      WithinCase{"FolderInside", "w/sub", true},
                      WithinCase{"TheFolderItself", "w/", true},
                      WithinCase{"ThroughALinkedFolder", "w_link/scan.dcm", true},
                      WithinCase{"LinkOutsideToAFileInside", "other/to_w.dcm", true},
                      WithinCase{"LinkInsideToAFileOutside", "w/to_other.dcm", true},
                      WithinCase{"FileOutside", "other/scan.dcm", false},
                      WithinCase{"ParentOfTheWatchFolder", "w/..", false},
                      WithinCase{"SiblingWithTheSamePrefix", "w2", false},
                      WithinCase{"Missing", "nope/scan.dcm", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The input's parent exists but the watch folder below it does not, so there is nothing to be
// inside of and the answer is false without an exception.
TEST(InputWithinMissingWatchFolder, NothingIsWithinAWatchFolderThatDoesNotExist) {
  TempDir tmp;
  fs::create_directories(tmp / "in");
  EXPECT_FALSE(ui::lies_within(tmp / "in", tmp / "in" / "watch"));
}

// The dot is required and the ending must come last: "dcm", "a_dcm" and "a.dcm.bak" all fail.
TEST(DcmName, MatchesAnyLetterCase) {
  const std::pair<const char*, bool> cases[] = {{"a.dcm", true},  {"SCAN.DCM", true},
                                                {"x.DcM", true},  {"scan.txt", false},
                                                {"dcm", false},   {"a.dcm.bak", false},
                                                {"a_dcm", false}};
  for (const auto& [name, match] : cases) EXPECT_EQ(fileops::has_dcm_name(name), match) << name;
}

// Each item is put in single quotes, with a backslash before a quote or a backslash. After C++
// unescaping, the item b\c is expected as b\\c.
TEST(ListText, QuotesAndEscapes) {
  EXPECT_EQ(ui::list_text({}), "[]");
  EXPECT_EQ(ui::list_text({"a", "it's", "b\\c"}), "['a', 'it\\'s', 'b\\\\c']");
}

TEST(SiteUrl, ProductionFromTheBuildAndDevOnLocalPort8000) {
  EXPECT_EQ(ui::site_url(false), VARNOX_SITE_URL);
  EXPECT_EQ(ui::site_url(true), "http://localhost:8000");
  // No slash at the end, so a path that starts with one can be appended without doubling it.
  EXPECT_NE(ui::site_url(false).back(), '/');
}

TEST(RepaintThrottle, RepaintsAtMostOncePerInterval) {
  using namespace std::chrono;
  ui::RepaintThrottle throttle(milliseconds(50));
  // Times are made by hand and passed in, so the test never sleeps and does not depend on how fast
  // the machine runs.
  const auto t0 = steady_clock::time_point{} + seconds(100);
  struct Step {
    milliseconds at;
    bool due;
  };
  // The entry repaints at t0; updates repaint once 50 ms have passed since the last repaint.
  const Step steps[] = {{milliseconds(10), false}, {milliseconds(49), false},
                        {milliseconds(50), true},  {milliseconds(60), false},
                        {milliseconds(99), false}, {milliseconds(100), true},
                        {milliseconds(400), true}};
  throttle.force(t0);
  // The steps build on each other, because a repaint that is due restarts the interval. The one at
  // 50 makes 60 and 99 too early, 99 by a single millisecond, and 100 is due again at exactly 50
  // later.
  for (const auto& s : steps) EXPECT_EQ(throttle.due(t0 + s.at), s.due) << s.at.count();
  // A throttle that has not repainted yet has no interval to wait out, so its first question is
  // answered with yes.
  ui::RepaintThrottle fresh;
  EXPECT_TRUE(fresh.due(t0));
}
