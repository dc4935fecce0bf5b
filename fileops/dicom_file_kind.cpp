/*
 * Sorts a path by its status, its size and at most its first 132 bytes. The Part 10 marker is
 * tested first; without it, the first eight bytes are judged as the start of a data set in
 * little-endian and then big-endian order.
 */
#include "fileops/dicom_file_kind.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>

namespace fileops {
namespace {

constexpr std::string_view kKnownVRs =
    "AE AS AT CS DA DS DT FL FD IS LO LT OB OD OF OL OV OW PN SH SL SQ SS ST SV TM UC UI UL UN UR "
    "US UT UV";

bool is_known_vr(char a, char b) {
  // Without the letter test a pair such as "E " would match across the separators of kKnownVRs.
  if (a < 'A' || a > 'Z' || b < 'A' || b > 'Z') return false;
  const char vr[3] = {a, b, '\0'};
  return kKnownVRs.find(vr) != std::string_view::npos;
}

// A data set without preamble starts with an element of one of the first
// groups (command, meta, directory, identifying ...), with either a known
// explicit VR or an implicit length that fits in the file.
bool looks_like_dataset(const std::array<unsigned char, 8>& head, std::uintmax_t size,
                        bool little_endian) {
  auto u16 = [&](int at) {
    return little_endian ? static_cast<unsigned>(head[at] | head[at + 1] << 8)
                         : static_cast<unsigned>(head[at] << 8 | head[at + 1]);
  };
  const unsigned group = u16(0);
  // The bytes 08 00 read as group 0x0008 in little-endian order and pass; in big-endian order they
  // read as 0x0800 and fail.
  if (group % 2 != 0 || group > 0x0010) return false;
  if (is_known_vr(static_cast<char>(head[4]), static_cast<char>(head[5]))) return true;
  const std::uint32_t length = little_endian
      ? head[4] | head[5] << 8 | head[6] << 16 | static_cast<std::uint32_t>(head[7]) << 24
      : static_cast<std::uint32_t>(head[4]) << 24 | head[5] << 16 | head[6] << 8 | head[7];
  // 0xFFFFFFFF marks an undefined length. The subtraction needs size to be at least 8, which the
  // caller checks first, or it would wrap around.
  return length == 0xFFFFFFFFu || length <= size - 8;
}

}  // namespace

DicomFileKind classify_dicom_file(const std::filesystem::path& file) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (status.type() == std::filesystem::file_type::not_found) return DicomFileKind::missing;
  if (std::filesystem::is_directory(status)) return DicomFileKind::not_dicom;
  std::ifstream in(file, std::ios::binary);
  if (!in) return DicomFileKind::unreadable;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return DicomFileKind::unreadable;

  std::array<char, 132> preamble{};
  in.read(preamble.data(), preamble.size());
  // A file shorter than 132 bytes fails the count test but can still be a bare data set.
  if (in.gcount() == 132 && std::memcmp(preamble.data() + 128, "DICM", 4) == 0)
    return DicomFileKind::part10;
  if (size < 8) return DicomFileKind::not_dicom;
  std::array<unsigned char, 8> head{};
  std::memcpy(head.data(), preamble.data(), head.size());
  if (looks_like_dataset(head, size, true) || looks_like_dataset(head, size, false))
    return DicomFileKind::bare_dataset;
  return DicomFileKind::not_dicom;
}

}  // namespace fileops
