// Faults while the window runs: staging on another file system, a watch
// folder that vanishes, a site that drops the connection mid-upload. Each
// ends with a logged error; no file is lost and the input folder is
// byte-identical.
#include "fileops/dicom_dataset.h"
#include "fileops/hashing.h"
#include "tests/server/test_site.h"
#include "tests/ui/window_harness.h"
#include "ui/sortable_list.h"

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <optional>

using namespace uitest;
using testsupport::write_synthetic_dicom;

namespace {

using Bytes = std::map<std::string, std::string>;  // file name -> contents

Bytes folder_bytes(const fs::path& folder) {
  Bytes bytes;
  if (!fs::is_directory(folder)) return bytes;
  for (const auto& entry : fs::directory_iterator(folder))
    bytes[entry.path().filename().string()] = testsupport::read_bytes(entry.path());
  return bytes;
}

std::multiset<std::string> pixel_hashes(const std::vector<fs::path>& files) {
  std::multiset<std::string> hashes;
  for (const auto& file : files) hashes.insert(fileops::pixel_hash(fileops::DicomDataset::read(file)));
  return hashes;
}

std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

std::optional<dev_t> device_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_dev;
}

class WindowFault : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    for (std::uint16_t seed = 1; seed <= kFiles; ++seed)
      write_synthetic_dicom(input / ("in_" + std::to_string(seed) + ".dcm"), image(seed));
    input_before = folder_bytes(input);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      EXPECT_EQ(folder_bytes(input), input_before) << "the input folder changed";
    }
    WindowTest::TearDown();
  }
  static constexpr std::uint16_t kFiles = 12;
  Bytes input_before;
};

// The system temporary folder on tmpfs, the watch folder on the test's own
// file system: the staged files cannot be renamed across.
class StagingOnAnotherFileSystem : public WindowFault, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    WindowFault::SetUp();
    if (IsSkipped()) return;
    std::string pattern = "/dev/shm/varnox-faults-XXXXXX";
    if (!fs::is_directory("/dev/shm") || !::mkdtemp(pattern.data()))
      GTEST_SKIP() << "no tmpfs at /dev/shm";
    systemp = pattern;
    if (device_of(systemp) == device_of(tmp.path()))
      GTEST_SKIP() << "/dev/shm is on the same file system as " << tmp.path();
    if (const char* old = std::getenv("TMPDIR")) old_tmpdir = old;
    setenv("TMPDIR", systemp.c_str(), 1);
  }
  void TearDown() override {
    if (old_tmpdir) setenv("TMPDIR", old_tmpdir->c_str(), 1);
    else unsetenv("TMPDIR");
    WindowFault::TearDown();
    if (!systemp.empty()) fs::remove_all(systemp);
  }
  fs::path systemp;
  std::optional<std::string> old_tmpdir;
};

TEST_P(StagingOnAnotherFileSystem, EndsWithAnErrorAndEveryImageIsInOneOfTheTwoPlaces) {
  const std::string button = GetParam();
  ui::Varnox& app = start();
  ASSERT_EQ(app.files.size(), kFiles);
  const Bytes watch_before = folder_bytes(watch);
  std::vector<fs::path> listed;
  for (const auto& [path, hash] : app.files) listed.push_back(path);
  const auto images_before = pixel_hashes(listed);

  LogCapture log;
  click(button == "reorder" ? app.reorder_files_button : app.reannonymise_files_button);
  EXPECT_TRUE(has_record(log, "error", "Invalid cross-device link"));

  if (button == "reorder") {
    // The first move already fails: nothing left the watch folder.
    EXPECT_EQ(folder_bytes(watch), watch_before);
  }
  // Each image is once in the watch folder or waiting in the temporary folder.
  std::vector<fs::path> everywhere = files_in(watch);
  for (const auto& file : files_in(systemp)) everywhere.push_back(file);
  EXPECT_EQ(pixel_hashes(everywhere), images_before);
}

INSTANTIATE_TEST_SUITE_P(Faults, StagingOnAnotherFileSystem, testing::Values("reorder", "reannonymise"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(WindowFault, WatchFolderThatVanishesEmptiesTheListAndTheNextPassWritesItAgain) {
  ui::Varnox& app = start();
  ASSERT_EQ(app.files.size(), kFiles);
  fs::remove_all(watch);

  // No row stays for a file that is gone.
  click(app.refresh_files_button);
  EXPECT_TRUE(app.files.empty());
  EXPECT_EQ(app.list_ctrl->GetItemCount(), 0);
  // A new anonymise pass makes the folder and writes every copy again.
  click(app.manual_load_button);
  EXPECT_EQ(watch_names().size(), kFiles);
  EXPECT_EQ(app.files.size(), kFiles);
  EXPECT_EQ(app.list_ctrl->GetItemCount(), kFiles);
}

// The site takes the first batch of ten, then drops the connection under the
// second: the upload ends with an error, the progress display closes, and
// every listed file is still listed and unchanged in the watch folder.
TEST_F(WindowFault, SiteClosingTheConnectionMidUploadLosesNothing) {
  servertest::TestSite& site = servertest::TestSite::instance();
  site.reset();
  ui::Varnox& app = start({.dev = true});
  ASSERT_EQ(app.files.size(), kFiles);
  const Bytes watch_before = folder_bytes(watch);
  const std::vector<std::filesystem::path> listed_before = [&] {
    std::vector<fs::path> paths;
    for (const auto& [path, hash] : app.files) paths.push_back(path);
    return paths;
  }();
  // Logged in as the dialog would leave it, on the address the session used.
  app.base_site_url = servertest::kSiteUrl;
  app.rqst = site.logged_in_session();
  app.login_success = true;
  site.set_faults("upload", {"ok", "close"});

  LogCapture log;
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  press.SetId(app.upload_button->GetId());
  press.SetEventObject(app.upload_button);
  app.upload_button->ProcessWindowEvent(press);
  for (int round = 0; round < 10 && wxTheApp->HasPendingEvents(); ++round) wxTheApp->ProcessPendingEvents();
  EXPECT_TRUE(has_record(log, "error", "")) << "no error was logged";
  EXPECT_FALSE(app.progress_bar->IsShown());
  EXPECT_EQ(site.images().size(), 10u);
  EXPECT_EQ(folder_bytes(watch), watch_before);
  std::vector<fs::path> listed_after;
  for (const auto& [path, hash] : app.files) listed_after.push_back(path);
  EXPECT_EQ(listed_after, listed_before);
  site.reset();
}

}  // namespace
