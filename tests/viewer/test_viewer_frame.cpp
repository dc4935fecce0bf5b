// The viewer window on a real display: it opens by construction alone, shows
// the file's image scaled to its size, and leaves nothing behind on errors.
#include "fileops/codecs.h"
#include "tests/support/synthetic_dicom.h"
#include "tests/viewer/file_test_name.h"
#include "viewer/dicom_render.h"
#include "viewer/viewer_frame.h"

#include <wx/app.h>
#include <wx/toplevel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using testsupport::pydicom_file;
using wxDicomViewer::ViewerFrame;

class ViewerWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { fileops::register_codecs(); }
  void TearDown() override {
    // Close whatever a test left open, as the user would.
    for (wxWindow* window : wxTopLevelWindows) window->Close(true);
    settle();
    EXPECT_TRUE(wxTopLevelWindows.empty());
  }
  // Lets the toolkit deliver pending events and destroy closed windows.
  static void settle() {
    for (int i = 0; i < 5; ++i) {
      wxTheApp->ProcessPendingEvents();
      wxTheApp->Yield(true);
      wxTheApp->ProcessIdle();
    }
  }
  testsupport::TempDir tmp;
};

struct FileCase {
  const char* file;
  int width, height;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.file; }

class ViewerOpens : public ViewerWindow, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ViewerOpens, ConstructionAloneShowsTheImage) {
  const FileCase& c = GetParam();
  // Nobody keeps the pointer: the window lives on by itself.
  new ViewerFrame(nullptr, "Viewer", pydicom_file(c.file));
  settle();
  ASSERT_EQ(wxTopLevelWindows.size(), 1u);
  auto* frame = dynamic_cast<ViewerFrame*>(wxTopLevelWindows.GetFirst()->GetData());
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(frame->GetTitle(), "Viewer");
  EXPECT_EQ(frame->GetParent(), nullptr);
  ASSERT_NE(frame->viewer(), nullptr);
  EXPECT_EQ(frame->viewer()->image().GetWidth(), c.width);
  EXPECT_EQ(frame->viewer()->image().GetHeight(), c.height);
  // Small images too open a window at least as large as the main window's
  // 300 x 300, where a title shows in full beside the title bar's buttons.
  const wxSize client = frame->GetClientSize();
  EXPECT_GE(client.x, 300) << client.x << "x" << client.y;
  EXPECT_GE(client.y, 300) << client.x << "x" << client.y;

  frame->Close();
  settle();
  EXPECT_TRUE(wxTopLevelWindows.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, ViewerOpens,
                         ::testing::Values(FileCase{"CT_small.dcm", 128, 128},
                                           FileCase{"MR_small_bigendian.dcm", 64, 64},
                                           FileCase{"JPEG-lossy.dcm", 256, 1024},
                                           FileCase{"MR_small_RLE.dcm", 64, 64},
                                           FileCase{"SC_rgb_rle_2frame.dcm", 100, 100},
                                           FileCase{"SC_rgb_jpeg_dcmtk.dcm", 100, 100}),
                         [](const auto& info) { return viewertest::file_test_name(info.param.file); });

TEST_F(ViewerWindow, ImageFollowsTheWindowSize) {
  auto* frame = new ViewerFrame(nullptr, "Viewer", pydicom_file("CT_small.dcm"));
  // Wide, tall and small windows: the square image fills the short side,
  // centred, never cropped.
  for (const wxSize size : {wxSize(600, 300), wxSize(250, 500), wxSize(90, 90)}) {
    frame->SetClientSize(size);
    frame->Layout();
    settle();
    const wxSize client = frame->viewer()->GetClientSize();
    const wxRect where = frame->viewer()->image_rect();
    const int side = std::min(client.x, client.y);
    EXPECT_LE(std::abs(where.width - side), 1) << client.x << "x" << client.y;
    EXPECT_LE(std::abs(where.height - side), 1) << client.x << "x" << client.y;
    EXPECT_LE(std::abs(where.x - (client.x - where.width) / 2), 1);
    EXPECT_LE(std::abs(where.y - (client.y - where.height) / 2), 1);
    frame->viewer()->Refresh();
    frame->viewer()->Update();  // paints at this size
  }
}

TEST_F(ViewerWindow, UnreadableFileRaisesAndLeavesNoWindow) {
  testsupport::write_bytes(tmp / "report.txt", "not a DICOM file\n");
  testsupport::SyntheticImage no_pixels;
  no_pixels.with_pixel_data = false;
  write_synthetic_dicom(tmp / "no_pixels.dcm", no_pixels);
  for (const char* name : {"report.txt", "no_pixels.dcm", "gone.dcm"}) {
    EXPECT_THROW(new ViewerFrame(nullptr, "Viewer", tmp / name), wxDicomViewer::ViewerError)
        << name;
    settle();
    EXPECT_TRUE(wxTopLevelWindows.empty()) << name;
  }
}

}  // namespace
