#pragma once
// Hostile DICOM files, written byte by byte: DCMTK's own writer recurses
// (and would crash) where these files nest, and never writes a deflate bomb.
#include <cstdint>
#include <filesystem>
#include <string>

namespace testsupport {

struct NestingLayout {
  std::string name;
  bool explicit_vr = true;
  bool little_endian = true;
  bool defined_lengths = false;
  bool unknown_vr = false;  // the outer sequence is "UN" (its items Implicit VR Little Endian)
  bool deflated = false;
  bool in_meta = false;     // the sequences are meta elements (0002,0200), before the data set
};

// A Part 10 file whose data set is `depth` ContentSequences, each in the
// one item of the sequence around it.
void write_nested_sequences(const std::filesystem::path& file, unsigned depth, const NestingLayout& layout);

// A Deflated Explicit VR Little Endian file whose data set inflates to
// `zero_bytes` zero bytes; with `garbage_after`, the compressed stream goes on
// with bytes that cannot be inflated instead of ending.
void write_deflated_zeros(const std::filesystem::path& file, std::uint64_t zero_bytes, bool garbage_after);

// A Deflated Explicit VR Little Endian file whose data set is one OB element
// that declares `declared_length` bytes but holds only a few.
void write_deflated_large_value(const std::filesystem::path& file, std::uint32_t declared_length);

}  // namespace testsupport
