#pragma once
// Rendering of a DICOM file's first frame to 8-bit RGB, for display.
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace wxDicomViewer {

// The pixels of one frame, row after row, three bytes (R, G, B) per pixel.
struct RgbImage {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<unsigned char> rgb;
};

// Raised for a file that cannot be read or holds no image that can be shown.
class ViewerError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Renders the first frame of `file`. Monochrome images use the file's first
// VOI window, or the full range of their pixel values when it has no usable one;
// colour images keep their colours. Compressed pixel data needs DCMTK's
// decoders registered beforehand (start-up does this).
RgbImage render_first_frame(const std::filesystem::path& file);

}  // namespace wxDicomViewer
