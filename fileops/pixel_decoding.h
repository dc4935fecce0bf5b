#pragma once
// Decoding of PixelData into stored values.
#include <cstdint>
#include <filesystem>
#include <vector>

class DcmFileFormat;

namespace fileops {

// The stored pixel values (masked to BitsStored, signed per
// PixelRepresentation), frames then rows then columns then samples.
// Compressed data are decoded on a copy; the data set itself is unchanged.
std::vector<std::int64_t> decode_pixels(const DcmFileFormat& file,
                                        const std::filesystem::path& source);

}  // namespace fileops
