// Rendering of first frames: byte orders and codecs give the same pixels,
// windows map values as the file asks, files without an image are refused.
#include "fileops/codecs.h"
#include "tests/support/synthetic_dicom.h"
#include "tests/viewer/file_test_name.h"
#include "viewer/dicom_render.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdatset.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using testsupport::pydicom_file;
using wxDicomViewer::render_first_frame;
using wxDicomViewer::RgbImage;
using wxDicomViewer::ViewerError;

class RenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { fileops::register_codecs(); }
  testsupport::TempDir tmp;
};

unsigned char grey_at(const RgbImage& image, unsigned row, unsigned column) {
  return image.rgb[(std::size_t{row} * image.width + column) * 3];
}

bool has_colour(const RgbImage& image) {
  for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3)
    if (image.rgb[i] != image.rgb[i + 1] || image.rgb[i + 1] != image.rgb[i + 2]) return true;
  return false;
}

// Each compressed or big-endian file renders exactly like its native
// little-endian twin (lossless codecs and byte order decoded correctly).
struct TwinCase {
  const char* file;
  const char* reference;
  unsigned width, height;
  bool colour;
};

void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.file; }

class TwinRender : public RenderTest, public ::testing::WithParamInterface<TwinCase> {};

TEST_P(TwinRender, MatchesItsNativeTwin) {
  const TwinCase& c = GetParam();
  const RgbImage image = render_first_frame(pydicom_file(c.file));
  const RgbImage reference = render_first_frame(pydicom_file(c.reference));
  EXPECT_EQ(image.width, c.width);
  EXPECT_EQ(image.height, c.height);
  EXPECT_EQ(image.rgb.size(), std::size_t{c.width} * c.height * 3);
  EXPECT_EQ(has_colour(image), c.colour);
  EXPECT_TRUE(image.rgb == reference.rgb) << c.file << " differs from " << c.reference;
}

INSTANTIATE_TEST_SUITE_P(
    Files, TwinRender,
    ::testing::Values(TwinCase{"MR_small_bigendian.dcm", "MR_small.dcm", 64, 64, false},
                      TwinCase{"MR_small_RLE.dcm", "MR_small.dcm", 64, 64, false},
                      TwinCase{"MR_small_jpeg_ls_lossless.dcm", "MR_small.dcm", 64, 64, false},
                      // A two-frame file shows its first frame.
                      TwinCase{"SC_rgb_rle_2frame.dcm", "SC_rgb_rle.dcm", 100, 100, true}),
    [](const auto& info) { return viewertest::file_test_name(info.param.file); });

// Lossy and other files: they open at their own size, in colour or grey.
struct OpenCase {
  const char* file;
  unsigned width, height;
  bool colour;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.file; }

class OpenRender : public RenderTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenRender, OpensAtItsOwnSize) {
  const OpenCase& c = GetParam();
  const RgbImage image = render_first_frame(pydicom_file(c.file));
  EXPECT_EQ(image.width, c.width);
  EXPECT_EQ(image.height, c.height);
  EXPECT_EQ(has_colour(image), c.colour);
  const auto [lo, hi] = std::minmax_element(image.rgb.begin(), image.rgb.end());
  EXPECT_LT(*lo, *hi) << "a blank image";
}

INSTANTIATE_TEST_SUITE_P(Files, OpenRender,
                         ::testing::Values(OpenCase{"CT_small.dcm", 128, 128, false},
                                           OpenCase{"JPEG-lossy.dcm", 256, 1024, false},
                                           OpenCase{"SC_rgb_jpeg_dcmtk.dcm", 100, 100, true},
                                           OpenCase{"SC_rgb_dcmtk_+eb+cr.dcm", 100, 100, true},
                                           OpenCase{"SC_rgb_rle.dcm", 100, 100, true},
                                           OpenCase{"SC_rgb_small_odd.dcm", 3, 3, true}),
                         [](const auto& info) { return viewertest::file_test_name(info.param.file); });

// Pixel values 100..163 under the window of `centre`/`width` (none: empty).
RgbImage render_with_window(const std::filesystem::path& file, const char* centre,
                            const char* width) {
  testsupport::SyntheticImage image;
  image.pixel_seed = 100;
  if (*width) {
    image.customize = [=](DcmDataset& data) {
      data.putAndInsertOFStringArray(DCM_WindowCenter, centre);
      data.putAndInsertOFStringArray(DCM_WindowWidth, width);
    };
  }
  write_synthetic_dicom(file, image);
  return render_first_frame(file);
}

TEST_F(RenderTest, WithoutAUsableVoiWindowTheFullRangeIsStretched) {
  // No window, or a first one whose width is below 1: lowest black, highest white.
  const char* const windows[][2] = {{"", ""}, {"108", "0"}, {"108\\5000", "0\\10000"}};
  for (const auto& [centre, width] : windows) {
    const RgbImage image = render_with_window(tmp / "plain.dcm", centre, width);
    EXPECT_EQ(grey_at(image, 0, 0), 0) << width;
    EXPECT_GE(grey_at(image, 7, 7), 254) << width;
    EXPECT_FALSE(has_colour(image));
  }
}

TEST_F(RenderTest, TheFirstVoiWindowIsUsed) {
  // First window 100..116 (centre 108.5, width 16), second one wide: values
  // above the first window are white, so more than half of the image is.
  const RgbImage image = render_with_window(tmp / "windowed.dcm", "108.5\\5000", "16\\10000");
  EXPECT_EQ(grey_at(image, 0, 0), 0);
  EXPECT_EQ(grey_at(image, 2, 0), 255);  // value 116
  EXPECT_EQ(grey_at(image, 7, 7), 255);
  EXPECT_GT(grey_at(image, 1, 0), 0);    // value 108 lies inside the window
  EXPECT_LT(grey_at(image, 1, 0), 255);
}

TEST_F(RenderTest, FilesWithoutAnImageAreRefused) {
  testsupport::write_bytes(tmp / "notes.txt", "Patient list\nnot an image\n");
  testsupport::write_bytes(tmp / "empty.dcm", "");
  testsupport::SyntheticImage no_pixels;
  no_pixels.with_pixel_data = false;
  write_synthetic_dicom(tmp / "no_pixels.dcm", no_pixels);
  for (const char* name : {"notes.txt", "empty.dcm", "no_pixels.dcm", "missing.dcm"}) {
    EXPECT_THROW(render_first_frame(tmp / name), ViewerError) << name;
  }
}

TEST_F(RenderTest, UnsupportedCompressionIsRefused) {
  // JPEG 2000 has no decoder here: an error, not a blank image.
  EXPECT_THROW(render_first_frame(pydicom_file("MR_small_jp2klossless.dcm")), ViewerError);
}

}  // namespace
