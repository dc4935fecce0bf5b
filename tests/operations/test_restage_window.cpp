// "Reannonymise" and "Reorder" on a real window: new names in display order,
// a fresh engine, the reload at the end, and nothing lost when they stop.
#include "tests/ui/window_harness.h"

#include "fileops/dicom_dataset.h"
#include "ui/sortable_list.h"

#include <cstdlib>

using namespace uitest;
using testsupport::write_synthetic_dicom;

namespace {

class Restage : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The system temporary folder of this test alone.
    fs::create_directories(systemp);
    setenv("TMPDIR", systemp.c_str(), 1);
  }
  // Files straight into the watch folder with instance numbers running
  // backwards, listed by a Refresh.
  ui::Varnox& start_with(const std::vector<std::string>& names) {
    ui::Varnox& app = start();
    int instance = static_cast<int>(names.size());
    std::uint16_t seed = 1;
    for (const std::string& name : names) {
      auto img = image(seed++);
      img.instance_number = instance--;
      write_synthetic_dicom(watch / name, img);
    }
    click(app.refresh_files_button);
    return app;
  }
  static std::string value(const fs::path& file, const char* keyword) {
    return fileops::DicomDataset::read(file).value(keyword);
  }
  std::vector<std::string> names_in(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path systemp = tmp / "systemp";
};

TEST_F(Restage, ReorderAfterASortNumbersTheRowsAsShownAndReloads) {
  ui::Varnox& app = start_with({"IMG_000.dcm", "IMG_005.dcm", "IMG_007.dcm"});
  click_header(2);  // by instance number: IMG_007, IMG_005, IMG_000
  ASSERT_EQ(column_texts(0), (std::vector<std::string>{"IMG_007.dcm", "IMG_005.dcm", "IMG_000.dcm"}));
  const std::vector<std::string> instances_shown = column_texts(2);
  app.file_duplicate_check.set(watch / "IMG_000.dcm", nlohmann::ordered_json{{"id", 1}});

  click(app.reorder_files_button);
  EXPECT_EQ(watch_names(), (std::vector<std::string>{"IMG_000.dcm", "IMG_001.dcm", "IMG_002.dcm"}));
  // Each name now holds the file of that row, and each row shows its file.
  ASSERT_EQ(app.list_ctrl->GetItemCount(), 3);
  for (long row = 0; row < 3; ++row) {
    const std::string name = app.list_ctrl->GetItemText(row, 0).utf8_string();
    const std::size_t k = std::stoul(name.substr(4, 3));
    EXPECT_EQ(app.list_ctrl->GetItemText(row, 2).utf8_string(), instances_shown[k]) << name;
    EXPECT_EQ(value(watch / name, "InstanceNumber"), instances_shown[k]) << name;
  }
  EXPECT_TRUE(app.file_duplicate_check.empty());
  EXPECT_TRUE(fs::is_empty(systemp));  // its staging folder is gone again
}

TEST_F(Restage, ReorderWithATakenFinalNameLosesNothingAndDoesNotReload) {
  ui::Varnox& app = start_with({"IMG_003.dcm", "IMG_004.dcm"});
  LogCapture log;
  // A file the list does not show takes the first final name.
  testsupport::write_bytes(watch / "IMG_000.dcm", "unlisted");
  click(app.reorder_files_button);

  EXPECT_TRUE(has_record(log, "error", "File exists"));
  EXPECT_EQ(testsupport::read_bytes(watch / "IMG_000.dcm"), "unlisted");
  EXPECT_EQ(column_texts(0), (std::vector<std::string>{"IMG_003.dcm", "IMG_004.dcm"}));
  // Both listed files wait in the reorder's own staging folder.
  const auto staging = names_in(systemp);
  ASSERT_EQ(staging.size(), 1u);
  EXPECT_EQ(names_in(systemp / staging[0]), (std::vector<std::string>{"IMG_000.dcm", "IMG_001.dcm"}));
}

TEST_F(Restage, ReanonymiseStagesAfterATakenNameWithAFreshEngine) {
  testsupport::write_bytes(systemp / "IMG_000.dcm", "someone else's file");
  // Through the anonymise pass, so that the files come from the first engine.
  write_synthetic_dicom(input / "a.dcm", image(1));
  write_synthetic_dicom(input / "b.dcm", image(2));
  ui::Varnox& app = start();
  ASSERT_EQ(watch_names(), (std::vector<std::string>{"IMG_000.dcm", "IMG_001.dcm"}));
  const std::string first_uid = value(watch / "IMG_000.dcm", "SOPInstanceUID");
  const std::string first_study = value(watch / "IMG_000.dcm", "StudyInstanceUID");
  click_header(0);
  click_header(0);  // descending: IMG_001 on top

  click(app.reannonymise_files_button);
  EXPECT_EQ(testsupport::read_bytes(systemp / "IMG_000.dcm"), "someone else's file");
  EXPECT_EQ(names_in(systemp), (std::vector<std::string>{"IMG_000.dcm"}));
  // The top row took the first free name there, IMG_001.dcm.
  EXPECT_EQ(watch_names(), (std::vector<std::string>{"IMG_001.dcm", "IMG_002.dcm"}));
  EXPECT_EQ(column_texts(0), (std::vector<std::string>{"IMG_001.dcm", "IMG_002.dcm"}));
  for (const char* name : {"IMG_001.dcm", "IMG_002.dcm"}) {
    EXPECT_NE(value(watch / name, "SOPInstanceUID"), first_uid);
    EXPECT_NE(value(watch / name, "StudyInstanceUID"), first_study);
  }

  // A later pass de-identifies with the new engine too: the same input gives
  // other UIDs than the first pass gave.
  click(app.manual_load_button);
  std::set<std::string> studies;
  for (const auto& name : watch_names()) studies.insert(value(watch / name, "StudyInstanceUID"));
  EXPECT_EQ(studies.count(first_study), 0u);
}

TEST_F(Restage, ReanonymiseStopsAtAnUnreadableSecondRow) {
  ui::Varnox& app = start_with({"IMG_000.dcm", "IMG_001.dcm", "IMG_002.dcm"});
  const fs::path first = app.list_ctrl->GetRowData(0).file;
  const fs::path second = app.list_ctrl->GetRowData(1).file;
  const fs::path third = app.list_ctrl->GetRowData(2).file;
  const std::string third_bytes = testsupport::read_bytes(third);
  testsupport::write_bytes(second, "not DICOM any more");
  click(app.reannonymise_files_button);

  // The first row's copy waits in the temporary folder; the second and
  // third rows' files are untouched; the list keeps its rows.
  EXPECT_EQ(names_in(systemp), (std::vector<std::string>{"IMG_000.dcm"}));
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(testsupport::read_bytes(second), "not DICOM any more");
  EXPECT_EQ(testsupport::read_bytes(third), third_bytes);
  EXPECT_EQ(app.list_ctrl->GetItemCount(), 3);
}

TEST_F(Restage, BothOnAnEmptyListStillReloadWithEmptiedCaches) {
  ui::Varnox& app = start();
  for (wxButton* button : {app.reorder_files_button, app.reannonymise_files_button}) {
    app.file_duplicate_check.set(watch / "IMG_009.dcm", nlohmann::ordered_json{{"id", 1}});
    click(button);
    EXPECT_TRUE(app.file_duplicate_check.empty());
    EXPECT_EQ(app.list_ctrl->GetItemCount(), 0);
  }
  EXPECT_TRUE(fs::is_empty(systemp));
}

}  // namespace
