#pragma once
// A cheap look at a DICOM file's structure before DCMTK parses it: DCMTK
// reads, cleans and writes nested sequences by recursion, and inflates a
// deflated data set without limit, so a small hostile file could exhaust the
// stack or cost gigabytes and minutes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace fileops {

// Real files (structured reports, RT plans) nest a few levels, far below
// this; DCMTK needs a few hundred bytes of stack per level, so this many
// levels fit even a 1 MB thread stack many times over.
constexpr unsigned kMaxSequenceDepth = 128;
// Deflated data sets of real images and reports shrink a few times, far less
// than this.
constexpr std::uint64_t kMaxInflationRatio = 100;
// A tiny deflated file (a blank mask) may shrink more; this much is cheap
// whatever the ratio.
constexpr std::uint64_t kInflationAlwaysAllowed = std::uint64_t{1} << 20;
// No deflated data set inflates beyond this, whatever its compressed size.
constexpr std::uint64_t kMaxInflatedSize = std::uint64_t{1} << 30;

// Why DCMTK must not parse the file (sequences nested too deep, a deflated
// data set that inflates beyond its bound), or nothing. The file is read
// once, headers only; a deflated data set is inflated as far as the bound
// and no further. Files that are missing, not DICOM or damaged otherwise
// get nothing here: the reader judges them as ever.
std::optional<std::string> hostile_structure(const std::filesystem::path& file);

}  // namespace fileops
