// The anonymise pass at start-up and from "Load", and the watch-folder scan.
#include "tests/ui/window_harness.h"

#include "fileops/hashing.h"
#include "fileops/input_entries.h"
#include "ui/folder_listing.h"
#include "ui/series_grid.h"
#include "ui/sortable_list.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>

#include <algorithm>

using namespace uitest;
using testsupport::write_synthetic_dicom;

namespace {

// in/a.dcm, in/s1/b.dcm, in/s1/s2/c.dcm: the search order is fixed by depth.
void three_inputs(const fs::path& input, bool third_is_dicom = true) {
  fs::create_directories(input / "s1" / "s2");
  write_synthetic_dicom(input / "a.dcm", image(1));
  write_synthetic_dicom(input / "s1" / "b.dcm", image(2));
  // c.dcm lies deepest and is reached last, so when it is not DICOM the pass has already written
  // two copies by the time it fails.
  if (third_is_dicom)
    write_synthetic_dicom(input / "s1" / "s2" / "c.dcm", image(3));
  else
    testsupport::write_bytes(input / "s1" / "s2" / "c.dcm", "not a DICOM file");
}

// Sorted, so that a comparison does not depend on the order in which the map holds its files.
std::vector<std::string> names_of(const ui::FileMap& files) {
  std::vector<std::string> names;
  for (const auto& [path, hash] : files) names.push_back(path.filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST_F(WindowTest, FirstPassCopiesEveryFileBelowTheInputFolderAndListsThemFromTheCache) {
  write_synthetic_dicom(input / "a.dcm", image(1));
  fs::create_directories(input / "sub");
  // The upper-case extension must be accepted as well; the copy gets the usual lower-case name.
  write_synthetic_dicom(input / "sub" / "b.DCM", image(2));
  testsupport::write_bytes(input / "notes.txt", "ignored");
  const std::string a_bytes = testsupport::read_bytes(input / "a.dcm");

  ::testing::internal::CaptureStdout();
  ui::Varnox& app = start();
  // Ends the capture here, so the output compared below is that of the start alone.
  const std::string out = ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(watch_names(), (std::vector<std::string>{"IMG_000.dcm", "IMG_001.dcm"}));
  EXPECT_EQ(names_of(app.files), watch_names());
  EXPECT_EQ(app.list_ctrl->GetItemCount(), 2);
  // The list rebuild found both records cached by the pass: no file read again.
  EXPECT_EQ(out, "in map\nin map\n");
  // The input folder is left as it was.
  EXPECT_EQ(testsupport::read_bytes(input / "a.dcm"), a_bytes);
  EXPECT_TRUE(fs::exists(input / "sub" / "b.DCM"));
  // a.dcm comes before the subfolder's file.
  EXPECT_EQ(app.file_detail_map.at(watch / "IMG_000.dcm").row_values[2], "001");
  // Row value 2 ties a copy to its input: it reads "001" for image(1) and "002" for image(2).
  // Other tests here rely on the same column to tell which input got which number.
  EXPECT_EQ(app.file_detail_map.at(watch / "IMG_001.dcm").row_values[2], "002");
  EXPECT_FALSE(app.progress_bar->IsShown());
  EXPECT_FALSE(app.progress_text->IsShown());
}

// The expected names are the whole content of the watch folder after the start, files that are not
// DICOM included.
struct WatchFolderCase {
  const char* name;
  bool clear_files;
  std::vector<std::string> expected;
};
void PrintTo(const WatchFolderCase& c, std::ostream* os) { *os << c.name; }


class FirstPassIntoWatchFolder : public WindowTest,
                                 public ::testing::WithParamInterface<WatchFolderCase> {};

TEST_P(FirstPassIntoWatchFolder, FillsTheGapsOrStartsAfresh) {
  const auto& c = GetParam();
  write_synthetic_dicom(input / "a.dcm", image(1));
  fs::create_directories(input / "s1");
  write_synthetic_dicom(input / "s1" / "b.dcm", image(2));
  // Numbers 000 and 002 are taken, which leaves a gap at 001. When the folder is kept, the two new
  // copies become 001 and 003; when it is cleared, these files and readme.txt go and numbering
  // begins again at 000.
  write_synthetic_dicom(watch / "IMG_000.dcm", image(10));
  write_synthetic_dicom(watch / "IMG_002.dcm", image(11));
  testsupport::write_bytes(watch / "readme.txt", "kept unless cleared");

  ui::Varnox& app = start({.clear_files = c.clear_files});

  EXPECT_EQ(watch_names(), c.expected);
  // The expected row count follows from the names: five names with readme.txt among them give 4
  // rows, the two of the cleared folder give 2.
  const long dicom_files = std::count_if(c.expected.begin(), c.expected.end(),
                                         [](const std::string& n) { return fileops::has_dcm_name(n); });
  EXPECT_EQ(app.list_ctrl->GetItemCount(), dicom_files);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstPassIntoWatchFolder,
    ::testing::Values(
        WatchFolderCase{"kept", false,
                        {"IMG_000.dcm", "IMG_001.dcm", "IMG_002.dcm", "IMG_003.dcm", "readme.txt"}},
        WatchFolderCase{"cleared", true, {"IMG_000.dcm", "IMG_001.dcm"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The test above checks names only and would also pass with the two new copies swapped. Here
// a.dcm, found first, must have the gap number 001, and b.dcm the next free one, 003.
TEST_F(WindowTest, NewCopiesUnderGapNumbersAreNumberedInSearchOrder) {
  write_synthetic_dicom(input / "a.dcm", image(1));
  fs::create_directories(input / "s1");
  write_synthetic_dicom(input / "s1" / "b.dcm", image(2));
  write_synthetic_dicom(watch / "IMG_000.dcm", image(10));
  write_synthetic_dicom(watch / "IMG_002.dcm", image(11));

  ui::Varnox& app = start({.clear_files = false});

  EXPECT_EQ(app.file_detail_map.at(watch / "IMG_001.dcm").row_values[2], "001");
  EXPECT_EQ(app.file_detail_map.at(watch / "IMG_003.dcm").row_values[2], "002");
}

TEST_F(WindowTest, SecondPassOverTheSameInputLeavesTheSameFiles) {
  three_inputs(input);
  ui::Varnox& app = start();
  const auto before = watch_names();
  ASSERT_EQ(before.size(), 3u);
  // The contents are read before the second pass, because that pass may delete these very files in
  // favour of their new twins.
  std::vector<std::string> bytes_before;
  for (const auto& n : before) bytes_before.push_back(testsupport::read_bytes(watch / n));

  // Load runs the pass again over unchanged input, so three more copies join the three old ones,
  // and the scan that follows has to bring six files back to three.
  click(app.manual_load_button);

  // The new copies equal the old ones byte for byte, and the scan deletes
  // every copy that comes after its twin in the listing.
  EXPECT_EQ(watch_names().size(), 3u);
  EXPECT_EQ(app.files.size(), 3u);
  EXPECT_EQ(app.list_ctrl->GetItemCount(), 3);
  std::vector<std::string> hashes;
  for (const auto& [path, hash] : app.files) hashes.push_back(hash);
  // Sorting puts equal hashes side by side, so finding no equal neighbours means that no two
  // listed files have the same content.
  std::sort(hashes.begin(), hashes.end());
  EXPECT_EQ(std::adjacent_find(hashes.begin(), hashes.end()), hashes.end());
  // Contents are compared without their names: which twin survives depends on the listing order,
  // so the numbers may differ from those before.
  std::vector<std::string> bytes_after;
  for (const auto& n : watch_names()) bytes_after.push_back(testsupport::read_bytes(watch / n));
  std::sort(bytes_before.begin(), bytes_before.end());
  std::sort(bytes_after.begin(), bytes_after.end());
  EXPECT_EQ(bytes_after, bytes_before);
}

TEST_F(WindowTest, ScanDeletesEveryByteIdenticalCopyAfterTheFirstInListingOrder) {
  // The program starts on empty folders, so the files placed below are handled by the refresh scan
  // and not by the pass.
  ui::Varnox& app = start();
  write_synthetic_dicom(watch / "IMG_000.dcm", image(1));
  fs::copy_file(watch / "IMG_000.dcm", watch / "IMG_001.dcm");
  fs::copy_file(watch / "IMG_000.dcm", watch / "IMG_002.dcm");
  write_synthetic_dicom(watch / "SCAN.DCM", image(2));
  fs::create_directories(watch / "sub");
  // The scan stays at the top level: this file is neither listed nor deleted, although it shares
  // its name with one above it.
  write_synthetic_dicom(watch / "sub" / "IMG_000.dcm", image(3));
  testsupport::write_bytes(watch / "scan.txt", "not listed");
  // The twin that survives is the one the folder listing returns first. That need not be
  // IMG_000.dcm, so the test asks the same listing function instead of assuming it.
  fs::path first_twin;
  for (const auto& p : ui::list_folder(watch))
    if (p.filename().string().rfind("IMG_", 0) == 0) {
      first_twin = p;
      break;
    }

  click(app.refresh_files_button);

  std::vector<std::string> listed{"SCAN.DCM", first_twin.filename().string()};
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(names_of(app.files), listed);
  // The names added here stay in the folder without being listed, which turns the expected list
  // into the expected folder content.
  listed.insert(listed.end(), {"scan.txt", "sub"});
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(watch_names(), listed);
  EXPECT_TRUE(fs::exists(watch / "sub" / "IMG_000.dcm"));
}

TEST_F(WindowTest, ScanEndsAtTheFirstUnreadableFileInListingOrderAndTouchesNothingAfterIt) {
  // Copies of three files, twins on both sides of a folder named like a
  // file: up to the folder the scan lists or deletes as usual, after it
  // nothing is listed or deleted.
  ui::Varnox& app = start();
  for (int i = 0; i < 3; ++i)
    write_synthetic_dicom(watch / ("orig_" + std::to_string(i) + ".dcm"), image(i + 1));
  // The remainder spreads the copies evenly: IMG_0, IMG_3 and so on equal orig_0. With eight
  // copies and the original there are nine files of each content, 27 in all, so twins are likely
  // to fall on both sides of the folder wherever the listing puts it.
  for (int i = 0; i < 24; ++i)
    fs::copy_file(watch / ("orig_" + std::to_string(i % 3) + ".dcm"),
                  watch / ("IMG_" + std::to_string(i) + ".dcm"));
  // The name passes for a DICOM file, so the scan tries to read the folder and stops with a
  // filesystem_error.
  fs::create_directory(watch / "IMG_folder.dcm");
  // Files ahead of the folder in listing order, and the folder with those behind it.
  std::vector<fs::path> before, after;
  bool past_folder = false;
  for (const auto& p : ui::list_folder(watch)) {
    // Once set, the flag stays set, so the folder itself and whatever follows it land in `after`.
    past_folder = past_folder || p.filename() == "IMG_folder.dcm";
    (past_folder ? after : before).push_back(p);
  }
  // Replays the scan's rule to get the expected outcome: the first file with a given hash is
  // listed, a later one with the same hash is deleted. This has to happen before LoadDir, which
  // removes some of the files hashed here.
  std::vector<fs::path> listed, deleted;
  std::vector<std::string> seen;
  for (const auto& p : before) {
    const std::string hash = fileops::get_file_hash(p);
    (std::find(seen.begin(), seen.end(), hash) == seen.end() ? listed : deleted).push_back(p);
    seen.push_back(hash);
  }
  // Opened after the start, so the debug texts checked below come from LoadDir alone.
  LogCapture log;

  // LoadDir is called directly because an exception from a button's handler is caught and logged
  // on its way, and the test could not look at its path.
  try {
    app.LoadDir();
    FAIL() << "no error";
  } catch (const fs::filesystem_error& error) {
    EXPECT_EQ(error.path1(), watch / "IMG_folder.dcm");
  }

  std::vector<fs::path> in_files;
  for (const auto& [path, hash] : app.files) in_files.push_back(path);
  // Compared without sorting on purpose: the map must hold the files in listing order.
  EXPECT_EQ(in_files, listed);
  for (const auto& p : deleted) EXPECT_FALSE(fs::exists(p)) << p;
  for (const auto& p : after) EXPECT_TRUE(fs::exists(p)) << p;
  const std::vector<std::string> texts = debug_texts(log);
  // One "Hash" record belongs to each file ahead of the folder; the folder fails before it gets
  // one.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Hash"), static_cast<long>(before.size()));
  // The missing text shows that the error also kept the list control from being updated with half
  // a scan.
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "update list ctrl"), texts.end());
}

// A DICOMDIR beside the images it indexes is sound, only not an image: the
// pass leaves it out with a warning and goes on with the next file.
TEST_F(WindowTest, PassLeavesOutADicomDirectoryAndCopiesTheRest) {
  write_synthetic_dicom(input / "a.dcm", image(1));
  // The copy is given a .dcm name so that it gets past the name filter and the pass has to judge
  // it by its content.
  fs::copy_file(testsupport::pydicom_file("dicomdirtests/DICOMDIR"), input / "DICOMDIR.dcm");
  fs::create_directories(input / "sub");
  write_synthetic_dicom(input / "sub" / "b.dcm", image(2));
  LogCapture log;

  // With silent_fail off an error would open a box, which gives the check for no boxes its
  // meaning.
  ui::Varnox& app = start({.silent_fail = false});

  // The directory uses up no number: b.dcm, found after it, still becomes IMG_001.dcm.
  EXPECT_EQ(watch_names(), (std::vector<std::string>{"IMG_000.dcm", "IMG_001.dcm"}));
  EXPECT_EQ(app.list_ctrl->GetItemCount(), 2);
  EXPECT_TRUE(modals->shown.empty());
  EXPECT_TRUE(has_record(log, "warning", (input / "DICOMDIR.dcm").string() + "\" is a DICOM directory"));
  EXPECT_TRUE(log.records_at("error").empty());
  EXPECT_TRUE(fs::exists(input / "DICOMDIR.dcm"));
}

struct FailingStartCase {
  const char* name;
  bool silent_fail;
  std::size_t boxes;
};
void PrintTo(const FailingStartCase& c, std::ostream* os) { *os << c.name; }


class FailingThirdFileAtStart : public WindowTest,
                                public ::testing::WithParamInterface<FailingStartCase> {};

TEST_P(FailingThirdFileAtStart, EndsTheStartWithTheErrorLoggedAndShown) {
  three_inputs(input, false);
  LogCapture log;

  EXPECT_ANY_THROW(start_expecting_error({.silent_fail = GetParam().silent_fail}));

  // The first two copies stay; OnExit never ran, so nothing was cleared.
  EXPECT_EQ(watch_names(), (std::vector<std::string>{"IMG_000.dcm", "IMG_001.dcm"}));
  // The record is expected in both cases: silent_fail takes away the box, not the log entry.
  EXPECT_TRUE(has_record(log, "error", "window start failed"));
  ASSERT_EQ(modals->shown.size(), GetParam().boxes);
  if (GetParam().boxes) {
    EXPECT_EQ(modals->shown[0].caption, "ERROR");
    EXPECT_NE(modals->shown[0].message.find("c.dcm"), std::string::npos)
        << modals->shown[0].message;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingThirdFileAtStart,
                         ::testing::Values(FailingStartCase{"shown", false, 1},
                                           FailingStartCase{"silent", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// How many times `part` occurs in `text`.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search goes on behind the whole match, so matches do not overlap: "aa" occurs once in
  // "aaa". `part` must not be empty, or the position would stand still.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

struct BrokenFileCase {
  const char* name;
  bool in_watch_folder;  // found by the list rebuild at the pass's end, else an input
  void (*write)(const fs::path& file);
  const char* what;  // what the message says is wrong
  const char* kind;  // the error's own kind, which the record keeps
};
void PrintTo(const BrokenFileCase& c, std::ostream* os) { *os << c.name; }

class BrokenFileAtStart : public WindowTest,
                          public ::testing::WithParamInterface<BrokenFileCase> {};

// Among hundreds of inputs, the box and the log must say which file to take out.
TEST_P(BrokenFileAtStart, NamesTheFileOnceInTheBoxAndTheLog) {
  const auto& c = GetParam();
  write_synthetic_dicom(input / "a.dcm", image(1));
  fs::create_directories(input / "sub");
  // Either place is reached after a.dcm has been copied: an input in the subfolder comes later in
  // the search, and a file in the watch folder is read when the list is rebuilt.
  const fs::path broken = (c.in_watch_folder ? watch : input / "sub") / "broken.dcm";
  c.write(broken);
  LogCapture log;

  // clear_files is off because a broken file placed in the watch folder would otherwise be removed
  // before the list rebuild could read it.
  EXPECT_ANY_THROW(start_expecting_error({.silent_fail = false, .clear_files = false}));

  ASSERT_EQ(modals->shown.size(), 1u);
  const std::string& box = modals->shown[0].message;
  EXPECT_EQ(modals->shown[0].caption, "ERROR");
  // Exactly one occurrence is asked for, so a message that repeats the path while passing through
  // several layers fails as well as one that leaves it out.
  EXPECT_EQ(occurrences(box, broken.string()), 1u) << box;
  EXPECT_NE(box.find(c.what), std::string::npos) << box;
  std::vector<std::string> errors;
  // Other error records may be present; only the one for the failed start is held to the rules
  // below.
  for (const auto& r : log.records_at("error"))
    if (r.message.find("window start failed") != std::string::npos) errors.push_back(r.message);
  ASSERT_EQ(errors.size(), 1u);
  // The record has several lines, with the stack trace after the message. File, reason and kind
  // must stand in the first, where a search through the log shows them together.
  const std::string first_line = errors[0].substr(0, errors[0].find('\n'));
  EXPECT_EQ(occurrences(first_line, broken.string()), 1u) << first_line;
  EXPECT_NE(first_line.find(c.what), std::string::npos) << first_line;
  // The record keeps the kind of the error and the stack where it was thrown.
  EXPECT_NE(first_line.find(std::string("failed: ") + c.kind + ": "), std::string::npos) << first_line;
  EXPECT_NE(errors[0].find("Stack trace (where the error was thrown)"), std::string::npos);
}

void write_without_pixel_data(const fs::path& file) {
  auto picture = image(7);
  picture.with_pixel_data = false;
  write_synthetic_dicom(file, picture);
}
void write_without_series_uid(const fs::path& file) {
  auto picture = image(7);
  // customize runs last before the file is written, so the element is not put back after its
  // removal.
  picture.customize = [](DcmDataset& dataset) { dataset.findAndDeleteElement(DCM_SeriesInstanceUID); };
  write_synthetic_dicom(file, picture);
}
void write_not_dicom(const fs::path& file) { testsupport::write_bytes(file, "not a DICOM file"); }
void write_truncated(const fs::path& file) {
  write_synthetic_dicom(file, image(7));
  const std::string bytes = testsupport::read_bytes(file);
  // Half of the file still has the DICOM preamble and magic, so it counts as damaged, whereas the
  // plain text above is not recognised as DICOM at all.
  testsupport::write_bytes(file, bytes.substr(0, bytes.size() / 2));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenFileAtStart,
    ::testing::Values(
        BrokenFileCase{"no_pixel_data", false, write_without_pixel_data, "no element PixelData",
                       "fileops::ElementNotFoundError"},
        BrokenFileCase{"no_series_uid", false, write_without_series_uid,
                       "no element SeriesInstanceUID", "fileops::ElementNotFoundError"},
        BrokenFileCase{"not_dicom", false, write_not_dicom, "Not a DICOM file",
                       "fileops::NotDicomError"},
        BrokenFileCase{"truncated", false, write_truncated, "Damaged DICOM file",
                       "fileops::DamagedDicomError"},
        BrokenFileCase{"watch_no_pixel_data", true, write_without_pixel_data,
                       "no element PixelData", "fileops::ElementNotFoundError"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LaterPassCase {
  const char* name;
  bool posted;  // as the reload channel runs it, else from "Load"
  const char* record;
};
void PrintTo(const LaterPassCase& c, std::ostream* os) { *os << c.name; }

class FailingThirdFileLater : public WindowTest,
                              public ::testing::WithParamInterface<LaterPassCase> {};

TEST_P(FailingThirdFileLater, EndsThePassAndTheWindowStays) {
  write_synthetic_dicom(input / "a.dcm", image(1));
  ui::Varnox& app = start();
  ASSERT_EQ(app.list_ctrl->GetItemCount(), 1);
  fs::remove(input / "a.dcm");
  three_inputs(input, false);
  LogCapture log;

  // Both routes run the same pass, but its exception is caught in different places, which is why
  // each case expects its own log record.
  if (GetParam().posted) {
    app.CallAfter([&app] { app.AnnonymiseFilesInDir(app.input_dir, app.dir); });
    // Runs the queued call at once; otherwise it would wait for an event loop that the test does
    // not run here.
    app.ProcessPendingEvents();
  } else {
    click(app.manual_load_button);
  }

  // Two new copies written and cached, no reload: the list shows what it showed.
  EXPECT_EQ(watch_names(),
            (std::vector<std::string>{"IMG_000.dcm", "IMG_001.dcm", "IMG_002.dcm"}));
  EXPECT_EQ(app.list_ctrl->GetItemCount(), 1);
  EXPECT_EQ(app.files.size(), 1u);
  // The three maps and lists part ways here: the cache has the first copy and the two new ones,
  // while `files` and the list control still show the one from the start. IMG_001.dcm also stays,
  // though it repeats image(1), since no scan ran to remove it.
  EXPECT_EQ(app.file_detail_map.size(), 3u);
  // The progress display is hidden after a failure too, while its label keeps the last count.
  EXPECT_FALSE(app.progress_bar->IsShown());
  EXPECT_FALSE(app.progress_text->IsShown());
  EXPECT_EQ(app.progress_text->GetLabel(), "Annonymise files : 2");
  EXPECT_TRUE(has_record(log, "error", GetParam().record));
  EXPECT_TRUE(app.frame->IsShown());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingThirdFileLater,
    ::testing::Values(LaterPassCase{"load_button", false, "event handler failed"},
                      LaterPassCase{"posted", true, "posted call failed"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NoFolderCase {
  const char* name;
  bool input_is_file;
};
void PrintTo(const NoFolderCase& c, std::ostream* os) { *os << c.name; }


class InputThatIsNoFolder : public WindowTest,
                            public ::testing::WithParamInterface<NoFolderCase> {};

TEST_P(InputThatIsNoFolder, OpensAnEmptyWindowAndRefreshListsTheWatchFolder) {
  fs::remove(input);
  if (GetParam().input_is_file) write_synthetic_dicom(input, image(1));
  write_synthetic_dicom(watch / "IMG_000.dcm", image(5));
  LogCapture log;

  ui::Varnox& app = start({.clear_files = false});

  // Without an input folder the pass ends before the list rebuild, so even the file already in the
  // watch folder is not shown until Refresh is clicked.
  EXPECT_EQ(app.list_ctrl->GetItemCount(), 0);
  EXPECT_EQ(watch_names(), (std::vector<std::string>{"IMG_000.dcm"}));
  const auto texts = debug_texts(log);
  const auto pass = std::find(texts.begin(), texts.end(), "AnnonymiseFilesInDir");
  // Both positions are asserted before they are read, because dereferencing the end iterator is
  // undefined.
  ASSERT_NE(pass, texts.end());
  ASSERT_NE(pass + 1, texts.end());
  EXPECT_EQ(*(pass + 1), "input: " + input.string() + " / output " + watch.string());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "is dir"), texts.end());

  click(app.refresh_files_button);
  EXPECT_EQ(app.list_ctrl->GetItemCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, InputThatIsNoFolder,
                         ::testing::Values(NoFolderCase{"missing", false},
                                           NoFolderCase{"file", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, EmptyInputFolderShowsAndHidesTheProgressAndListsTheWatchFolder) {
  write_synthetic_dicom(watch / "IMG_000.dcm", image(5));
  LogCapture log;
  ui::Varnox& app = start({.clear_files = false});
  // Unlike an input that is no folder, an empty one still leads to the list rebuild, so the file
  // in the watch folder is shown without a click.
  EXPECT_EQ(app.list_ctrl->GetItemCount(), 1);
  EXPECT_EQ(app.progress_text->GetLabel(), "Loading files : 0");
  EXPECT_FALSE(app.progress_bar->IsShown());
  const auto texts = debug_texts(log);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "is dir"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "[]"), texts.end());
}

// The same folder as input and watch folder would have its input files
// deleted by the clearing at start and at exit: such a start is refused.
class WatchFolderIsTheInputFolder : public WindowTest,
                                    public ::testing::WithParamInterface<const char*> {};

TEST_P(WatchFolderIsTheInputFolder, RefusesTheStartAndKeepsTheInputFiles) {
  write_synthetic_dicom(input / "a.dcm", image(1));
  testsupport::write_bytes(input / "notes.txt", "kept");
  const std::string spelling = GetParam();
  if (spelling == "link") {
    fs::create_directory_symlink(input, tmp.path() / "link");
    watch = tmp.path() / "link";
  } else {
    // Appending "" adds a trailing separator and "." adds a last component, so both spellings
    // differ from `input` as text though they name the same folder. A comparison of the strings
    // would let them through.
    watch = input / spelling;
  }
  LogCapture log;

  EXPECT_ANY_THROW(start_expecting_error({.silent_fail = false}));

  // Two entries are a.dcm and notes.txt: nothing was deleted, and no copy was written beside them
  // either.
  EXPECT_EQ(ui::list_folder(input).size(), 2u);
  EXPECT_TRUE(fs::exists(input / "a.dcm"));
  EXPECT_TRUE(has_record(log, "error", "window start failed"));
  ASSERT_EQ(modals->shown.size(), 1u);
  EXPECT_EQ(modals->shown[0].caption, "ERROR");
}

INSTANTIATE_TEST_SUITE_P(Spellings, WatchFolderIsTheInputFolder,
                         ::testing::Values("", ".", "link"),
                         [](const auto& info) {
                           const std::string s = info.param;
                           // GoogleTest allows no empty names and no dots, so these two spellings
                           // get words of their own.
                           return s.empty() ? std::string("same") : s == "." ? "dot" : s;
                         });

// An input that lies inside the watch folder would be deleted when the
// folder is emptied at start or at exit: such a start is refused before
// anything is deleted.
struct InsideCase {
  const char* name;
  const char* input;  // relative to the watch folder, or through a link beside it
  bool clear_files, clear_files_on_close;
};
void PrintTo(const InsideCase& c, std::ostream* os) { *os << c.name; }

class InputInsideTheWatchFolder : public WindowTest,
                                  public ::testing::WithParamInterface<InsideCase> {};

TEST_P(InputInsideTheWatchFolder, RefusesTheStartAndDeletesNothing) {
  const InsideCase& c = GetParam();
  write_synthetic_dicom(watch / "my_scan.dcm", image(1));
  fs::create_directories(watch / "sub");
  write_synthetic_dicom(watch / "sub" / "b.dcm", image(2));
  // The link itself lies outside the watch folder and only its target lies inside, so the check
  // has to follow it.
  fs::create_symlink(watch / "my_scan.dcm", tmp.path() / "scan_link.dcm");
  const std::string spelling = c.input;
  input = spelling == "link" ? tmp.path() / "scan_link.dcm" : watch / spelling;
  // Listed once the folder is set up, so an equal listing after the refusal means that nothing was
  // removed and no copy added.
  const auto before = watch_names();
  LogCapture log;

  EXPECT_ANY_THROW(start_expecting_error(
      {.silent_fail = false, .clear_files = c.clear_files, .clear_files_on_close = c.clear_files_on_close}));

  EXPECT_EQ(watch_names(), before);
  // watch_names covers the top level only, so the file in the subfolder needs its own check.
  EXPECT_TRUE(fs::exists(watch / "sub" / "b.dcm"));
  EXPECT_TRUE(has_record(log, "error", "lies inside the watch folder"));
  ASSERT_EQ(modals->shown.size(), 1u);
  EXPECT_EQ(modals->shown[0].caption, "ERROR");
  EXPECT_NE(modals->shown[0].message.find("choose another output folder"), std::string::npos)
      << modals->shown[0].message;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputInsideTheWatchFolder,
    ::testing::Values(InsideCase{"FileEmptiedAtStart", "my_scan.dcm", true, false},
                      // The command "annonymise" with its window: emptied at exit only.
                      InsideCase{"FileEmptiedAtExit", "my_scan.dcm", false, true},
                      InsideCase{"FileSpelledWithDots", "./sub/../my_scan.dcm", true, true},
                      InsideCase{"LinkToAFileInside", "link", false, true},
                      InsideCase{"Subfolder", "sub", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, InputInsideAWatchFolderThatIsNeverEmptiedStarts) {
  write_synthetic_dicom(watch / "my_scan.dcm", image(1));
  input = watch / "my_scan.dcm";
  // Both switches must be off: either one alone would have the input deleted, at start or at exit,
  // and the start refused.
  ui::Varnox& app = start({.clear_files = false, .clear_files_on_close = false});
  click(app.refresh_files_button);
  // The input is a file and not a folder, so the pass makes no copy of it and Refresh finds just
  // the file itself.
  EXPECT_EQ(names_of(app.files), (std::vector<std::string>{"my_scan.dcm"}));
}

// The watch folder inside the input folder: its copies are not inputs, so
// every pass over the same input lists the same files.
class WatchFolderInsideTheInputFolder : public WindowTest,
                                        public ::testing::WithParamInterface<const char*> {};

TEST_P(WatchFolderInsideTheInputFolder, EveryLoadListsTheSameFiles) {
  three_inputs(input);
  const std::string where = GetParam();
  fs::remove(watch);
  if (where == "linked") {
    // Elsewhere, but reachable from the input folder through a link.
    watch = tmp.path() / "watch";
    fs::create_directories(watch);
    // Through this link the copies appear as input/s1/shortcut/IMG_000.dcm, a path that does not
    // begin with the watch folder's. They can be told from inputs only by the folder the link
    // leads to.
    fs::create_directory_symlink(watch, input / "s1" / "shortcut");
  } else {
    watch = input / where;
  }
  ui::Varnox& app = start({.clear_files = false});
  EXPECT_EQ(app.files.size(), 3u);

  // Each Load writes the three again; the scan keeps one copy of each.
  for (int load = 1; load <= 2; ++load) {
    click(app.manual_load_button);
    EXPECT_EQ(app.files.size(), 3u) << "Load " << load;
    EXPECT_EQ(watch_names().size(), 3u) << "Load " << load;
  }
}

INSTANTIATE_TEST_SUITE_P(Places, WatchFolderInsideTheInputFolder,
                         ::testing::Values("out", "s1/s2/out", "linked"),
                         [](const auto& info) {
                           std::string s = info.param;
                           // A slash is not allowed in a test name, so "s1/s2/out" becomes
                           // "s1_s2_out".
                           std::replace(s.begin(), s.end(), '/', '_');
                           return s;
                         });

TEST_F(WindowTest, WatchFolderListingSkipsHiddenNames) {
  write_synthetic_dicom(input / "a.dcm", image(1));
  ui::Varnox& app = start();
  // The name ends in .dcm but the content cannot be read as DICOM, so listing this file would end
  // the refresh with an error instead of one row.
  testsupport::write_bytes(watch / "._IMG_000.dcm", "macOS resource fork, not DICOM");
  // A name that is nothing but the extension begins with a dot and so counts as hidden too.
  testsupport::write_bytes(watch / ".dcm", "hidden");

  click(app.refresh_files_button);

  EXPECT_EQ(names_of(app.files), (std::vector<std::string>{"IMG_000.dcm"}));
  EXPECT_EQ(app.list_ctrl->GetItemCount(), 1);
}
