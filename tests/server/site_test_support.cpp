/*
 * Supplies what the site tests share: the messages of captured log records, a folder of synthetic
 * DICOM files with their list, and a progress display that writes its calls into vectors.
 */
#include "tests/server/site_test_support.h"

#include <algorithm>

namespace servertest {

std::vector<std::string> LogCapture::records() const {
  std::vector<std::string> texts;
  for (const auto& record : capture_.records()) texts.push_back(record.message);
  return texts;
}

ui::FileMap write_listed_files(const testsupport::TempDir& dir, std::size_t count, std::uint16_t first_seed) {
  ui::FileMap files;
  for (std::size_t i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%03zu.dcm", i);
    testsupport::SyntheticImage image;
    image.pixel_seed = static_cast<std::uint16_t>(first_seed + i);
    image.instance_number = static_cast<int>(i + 1);
    const auto path = dir / name;
    testsupport::write_synthetic_dicom(path, image);
    // A made-up text that differs per file, not a hash of its contents.
    files.set(path, "whole-file-hash-" + std::to_string(i));
  }
  return files;
}

server::ProgressScope RecordedProgress::scope() {
  return [this](std::size_t total, const std::string& text, const auto& body) {
    totals.push_back(total);
    texts.push_back(text);
    ++open;
    // The destructor lowers the count even when body throws, so open returns to its former value.
    struct Close {
      int& open;
      ~Close() { --open; }
    } close{open};
    body([this](std::size_t n) { updates.push_back(n); });
  };
}

}  // namespace servertest
