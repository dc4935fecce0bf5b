#pragma once
// Builds a file's detail record from a data set that has already been read.
#include "server/shared_state.h"

#include <filesystem>

namespace fileops { class DicomDataset; }

namespace ui {

// Five columns fall back to "..." when their element cannot be read; a data
// set without SeriesInstanceUID or PixelData gives no record (the read error
// propagates).
FileDetailRecord make_file_detail_record(const fileops::DicomDataset& dataset,
                                         const std::filesystem::path& file);

}  // namespace ui
