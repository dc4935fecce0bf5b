#include "viewer/dicom_render.h"

#include "fileops/dicom_dataset.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmimage/diregist.h>  // colour image support for DicomImage
#include <dcmtk/dcmimgle/dcmimage.h>

#include <cstring>
#include <memory>
#include <string>

namespace wxDicomViewer {

namespace {

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& why) {
  throw ViewerError("Cannot show " + file.string() + ": " + why);
}

}  // namespace

RgbImage render_first_frame(const std::filesystem::path& file) {
  std::unique_ptr<fileops::DicomDataset> dataset;
  try {
    dataset = std::make_unique<fileops::DicomDataset>(fileops::DicomDataset::read(file));
  } catch (const fileops::DicomReadError& error) {
    fail(file, error.what());
  }
  DcmDataset* data = dataset->dcm().getDataset();
  if (!data->tagExists(DCM_PixelData)) fail(file, "the file holds no image");

  // Only the first frame is decoded, whatever the number of frames.
  DicomImage image(&dataset->dcm(), data->getOriginalXfer(), 0UL, 0UL, 1UL);
  if (image.getStatus() != EIS_Normal)
    fail(file, DicomImage::getString(image.getStatus()));

  const bool monochrome = image.isMonochrome() != 0;
  if (monochrome) {
    // Without a usable window of its own (none, or a width below 1) the
    // image is stretched over its value range.
    if (image.getWindowCount() == 0 || !image.setWindow(0)) image.setMinMaxWindow();
  }

  RgbImage out;
  out.width = static_cast<unsigned>(image.getWidth());
  out.height = static_cast<unsigned>(image.getHeight());
  if (out.width == 0 || out.height == 0) fail(file, "the image is empty");
  const auto pixels = static_cast<const unsigned char*>(image.getOutputData(8, 0, 0));
  if (pixels == nullptr) fail(file, DicomImage::getString(image.getStatus()));

  const std::size_t count = std::size_t{out.width} * out.height;
  out.rgb.resize(count * 3);
  if (monochrome) {
    for (std::size_t i = 0; i < count; ++i)
      std::memset(&out.rgb[i * 3], pixels[i], 3);
  } else {
    std::memcpy(out.rgb.data(), pixels, count * 3);
  }
  return out;
}

}  // namespace wxDicomViewer
