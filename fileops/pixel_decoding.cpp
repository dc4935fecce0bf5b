/*
 * Turns the PixelData element of a DICOM file into a flat list of integers. Compressed data are
 * first decoded to little-endian; native data keep their byte order. The layout attributes are
 * then read and checked, and the element's length is compared with the image they describe before
 * any value is assembled. Each raw value passes through stored_value, and planar colour data are
 * finally reordered so that the samples of a pixel lie together.
 */
#include "fileops/pixel_decoding.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <stdexcept>
#include <string>

namespace fileops {
namespace {

struct PixelLayout {
  Uint16 rows = 0, columns = 0, samples = 1, bits_allocated = 0, bits_stored = 0, high_bit = 0;
  Uint16 representation = 0, planar = 0;
  long frames = 1;
};

Uint16 required_u16(DcmDataset& ds, const DcmTagKey& key, const char* name,
                    const std::filesystem::path& source) {
  Uint16 value = 0;
  if (ds.findAndGetUint16(key, value).bad())
    throw std::runtime_error(std::string("Cannot decode pixels of \"") + source.string() +
                             "\": no " + name);
  return value;
}

PixelLayout read_layout(DcmDataset& ds, const std::filesystem::path& source) {
  PixelLayout l;
  l.rows = required_u16(ds, DCM_Rows, "Rows", source);
  l.columns = required_u16(ds, DCM_Columns, "Columns", source);
  l.bits_allocated = required_u16(ds, DCM_BitsAllocated, "BitsAllocated", source);
  if (ds.findAndGetUint16(DCM_SamplesPerPixel, l.samples).bad()) l.samples = 1;
  if (ds.findAndGetUint16(DCM_BitsStored, l.bits_stored).bad()) l.bits_stored = l.bits_allocated;
  // If BitsStored is 0 this wraps to 65535; the check below rejects that layout.
  if (ds.findAndGetUint16(DCM_HighBit, l.high_bit).bad()) l.high_bit = l.bits_stored - 1;
  // Absent, both are 0: unsigned values, with samples interleaved by pixel.
  ds.findAndGetUint16(DCM_PixelRepresentation, l.representation);
  ds.findAndGetUint16(DCM_PlanarConfiguration, l.planar);
  Sint32 frames = 1;
  if (ds.findAndGetSint32(DCM_NumberOfFrames, frames).good() && frames > 0) l.frames = frames;
  // Past this check BitsAllocated is 1, 8, 16, 24 or 32, so the byte width used as a divisor later
  // is not 0, and the subtraction for the shift in stored_value cannot go below 0.
  if (l.bits_stored == 0 || l.bits_stored > l.bits_allocated || l.bits_allocated > 32 ||
      (l.bits_allocated != 1 && l.bits_allocated % 8 != 0) || l.high_bit + 1 < l.bits_stored)
    throw std::runtime_error("Cannot decode pixels of \"" + source.string() +
                             "\": inconsistent bit layout");
  return l;
}

// Drops the bits outside the stored range, then applies two's complement by hand. With 12 bits
// stored, high bit 11 and signed values, raw 0xF800 is masked to 0x800 = 2048; its top bit is set,
// so the result is 2048 - 4096 = -2048.
std::int64_t stored_value(std::uint32_t raw, const PixelLayout& l) {
  const unsigned shift = l.high_bit + 1 - l.bits_stored;
  // The 64-bit one matters when BitsStored is 32, where a 32-bit shift would be undefined.
  const std::uint64_t mask = (std::uint64_t{1} << l.bits_stored) - 1;
  const std::uint64_t value = (raw >> shift) & mask;
  if (l.representation == 1 && (value >> (l.bits_stored - 1)) & 1)
    return static_cast<std::int64_t>(value) - static_cast<std::int64_t>(mask + 1);
  return static_cast<std::int64_t>(value);
}

}  // namespace

std::vector<std::int64_t> decode_pixels(const DcmFileFormat& file,
                                        const std::filesystem::path& source) {
  DcmFileFormat copy(file);
  DcmDataset& ds = *copy.getDataset();
  const DcmXfer original(ds.getOriginalXfer());
  // Native values are assembled in the file's byte order (a 32-bit value in
  // an OW element of a big-endian file is not two swapped words); decoded
  // data come out little-endian.
  E_ByteOrder order = EBO_LittleEndian;
  if (!original.isEncapsulated() && original.getByteOrder() == EBO_BigEndian) order = EBO_BigEndian;
  if (original.isEncapsulated()) {
    const OFCondition status = ds.chooseRepresentation(EXS_LittleEndianExplicit, nullptr);
    if (status.bad() || !ds.canWriteXfer(EXS_LittleEndianExplicit))
      throw std::runtime_error("Cannot decode pixels of \"" + source.string() + "\": " +
                               (status.bad() ? status.text() : "no decoder"));
  }
  DcmElement* element = nullptr;
  if (ds.findAndGetElement(DCM_PixelData, element).bad() || !element)
    throw std::runtime_error("No PixelData in \"" + source.string() + "\"");
  // Read after decoding, because a decoder may rewrite attributes such as PlanarConfiguration
  // along with the pixels.
  const PixelLayout l = read_layout(ds, source);

  const std::uint64_t per_frame = std::uint64_t{l.rows} * l.columns * l.samples;  // < 2^48
  const Uint32 length = element->getLength();
  // How many values the element holds; compared by division, so that a
  // layout whose pixel count overflows cannot pass for a small one.
  const std::uint64_t capacity =
      l.bits_allocated == 1 ? std::uint64_t{length} * 8 : std::uint64_t{length} / (l.bits_allocated / 8);
  // For 512 x 512 pixels of one 16-bit sample, 524288 bytes hold 262144 values, so one frame
  // passes and two are refused. A frame of zero values skips the division and gives an empty
  // result.
  if (per_frame != 0 && static_cast<std::uint64_t>(l.frames) > capacity / per_frame)
    throw std::runtime_error("PixelData of \"" + source.string() + "\" is shorter than its image");
  const std::size_t count = static_cast<std::size_t>(per_frame * static_cast<std::uint64_t>(l.frames));
  std::vector<std::uint8_t> bytes(length);
  if (length > 0 &&
      element->getPartialValue(bytes.data(), 0, length, nullptr, order).bad())
    throw std::runtime_error("Cannot read PixelData of \"" + source.string() + "\"");

  std::vector<std::int64_t> flat(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t raw = 0;
    if (l.bits_allocated == 1) {
      // Single bits are packed lowest bit first and run on across rows and frames without padding:
      // value 10 is bit 2 of byte 1.
      raw = (bytes[i / 8] >> (i % 8)) & 1;
    } else {
      const std::size_t width = (l.bits_allocated + 7) / 8;
      for (std::size_t b = 0; b < width; ++b) {
        // The bytes 01 02 give 0x0201 in little-endian order and 0x0102 in big-endian order.
        const std::size_t shift = order == EBO_LittleEndian ? b : width - 1 - b;
        raw |= static_cast<std::uint32_t>(bytes[i * width + b]) << (8 * shift);
      }
    }
    flat[i] = stored_value(raw, l);
  }
  if (l.samples == 1 || l.planar == 0) return flat;

  // Planar data: each frame holds all of sample 0, then all of sample 1, ...
  std::vector<std::int64_t> interleaved(count);
  // Within a frame, a value moves from s * plane + p to p * samples + s. With three samples and
  // four pixels, sample 1 of pixel 2 moves from index 6 to index 7.
  const std::size_t plane = static_cast<std::size_t>(l.rows) * l.columns;
  for (long f = 0; f < l.frames; ++f)
    for (std::size_t s = 0; s < l.samples; ++s)
      for (std::size_t p = 0; p < plane; ++p)
        interleaved[f * per_frame + p * l.samples + s] = flat[f * per_frame + s * plane + p];
  return interleaved;
}

}  // namespace fileops
