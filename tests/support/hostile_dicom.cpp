/*
 * Builds DICOM Part 10 files as plain byte strings, with no DICOM library doing the encoding. The
 * small put functions append to a growing string in the byte order they are given. The three
 * public writers use them to assemble a data set, or feed zero bytes straight into a deflate
 * stream, and pass the result to write_part10, which puts preamble, magic and meta group in front
 * and writes the file in one go. Nesting is produced by loops over the levels, so depth costs
 * memory but no stack. A deflated data set is compressed before write_part10 gets it, because the
 * meta group stays uncompressed.
 */
#include "tests/support/hostile_dicom.h"

#include "tests/support/synthetic_dicom.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace testsupport {
namespace {

// The length DICOM reserves for "undefined": the sequence or item ends at a delimiter instead of
// after a counted number of bytes.
constexpr std::uint32_t kUndefined = 0xFFFFFFFFu;

struct Encoding {
  bool explicit_vr;
  bool little_endian;
};

// Splitting by shifts makes the result independent of the host's byte order: 0x7FE0 gives E0 7F
// little endian and 7F E0 big endian.
void put16(std::string& out, std::uint16_t v, bool little) {
  const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  out += little ? std::string{b[0], b[1]} : std::string{b[1], b[0]};
}

void put32(std::string& out, std::uint32_t v, bool little) {
  if (little) {
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF), true);
    put16(out, static_cast<std::uint16_t>(v >> 16), true);
  } else {
    put16(out, static_cast<std::uint16_t>(v >> 16), false);
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF), false);
  }
}

// A tag is two 16-bit numbers, each swapped by itself: (0040,A730) in little endian is 40 00 30
// A7, not 30 A7 40 00.
void put_tag(std::string& out, std::uint16_t group, std::uint16_t element, bool little) {
  put16(out, group, little);
  put16(out, element, little);
}

// An element header with a 4-byte length: tag, and in explicit VR the VR and two reserved bytes.
void put_long_header(std::string& out, std::uint16_t group, std::uint16_t element, const char* vr,
                     std::uint32_t length, Encoding encoding) {
  put_tag(out, group, element, encoding.little_endian);
  // The header takes 4 + 2 + 2 + 4 = 12 bytes in explicit VR and 4 + 4 = 8 in implicit VR;
  // header_size in write_nested_sequences must agree with this.
  if (encoding.explicit_vr) {
    out += vr;
    out += std::string(2, '\0');
  }
  put32(out, length, encoding.little_endian);
}

// Items and delimiters carry no VR in either encoding, so this is 8 bytes in both.
void put_item_tag(std::string& out, std::uint16_t element, std::uint32_t length, bool little) {
  put_tag(out, 0xFFFE, element, little);
  put32(out, length, little);
}

void put_meta_element(std::string& out, std::uint16_t element, const char* vr, std::string value) {
  // DICOM values have even length: the 17 characters of "1.2.840.10008.1.2" are stored as 18
  // bytes.
  if (value.size() % 2) value.push_back('\0');
  put_tag(out, 0x0002, element, true);
  out += vr;
  if (std::string(vr) == "OB") {
    out += std::string(2, '\0');
    put32(out, static_cast<std::uint32_t>(value.size()), true);
  } else {
    put16(out, static_cast<std::uint16_t>(value.size()), true);
  }
  out += value;
}

void write_part10(const std::filesystem::path& file, const char* transfer_syntax, const std::string& dataset,
                  const std::string& more_meta = "") {
  std::string meta;
  // The explicit length is needed because a C string would end at its first zero byte.
  put_meta_element(meta, 0x0001, "OB", std::string("\0\1", 2));
  put_meta_element(meta, 0x0002, "UI", "1.2.840.10008.5.1.4.1.1.88.11");
  put_meta_element(meta, 0x0003, "UI", "1.2.826.0.1.3680043.9.7777.99");
  put_meta_element(meta, 0x0010, "UI", transfer_syntax);
  meta += more_meta;
  std::string out(128, '\0');
  out += "DICM";
  // The group length counts what follows it in the group, so it can be written only once the meta
  // elements, more_meta included, are complete.
  put_tag(out, 0x0002, 0x0000, true);
  out += "UL";
  put16(out, 4, true);
  put32(out, static_cast<std::uint32_t>(meta.size()), true);
  write_bytes(file, out + meta + dataset);
}

// Raw deflate (no zlib header), as the deflated transfer syntax stores it.
class Deflater {
 public:
  Deflater() {
    // Negative window bits are what makes zlib leave out its header and checksum.
    if (deflateInit2(&stream_, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("deflateInit2 failed");
  }
  ~Deflater() { deflateEnd(&stream_); }
  void add(const std::string& bytes, int flush) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream_.avail_in = static_cast<uInt>(bytes.size());
    std::vector<char> chunk(1 << 16);
    // A completely filled chunk may mean that zlib holds more output, so the loop ends only when
    // room is left over and the input is used up.
    do {
      stream_.next_out = reinterpret_cast<Bytef*>(chunk.data());
      stream_.avail_out = static_cast<uInt>(chunk.size());
      deflate(&stream_, flush);
      out_.append(chunk.data(), chunk.size() - stream_.avail_out);
    } while (stream_.avail_out == 0 || stream_.avail_in > 0);
  }
  std::string& out() { return out_; }

 private:
  z_stream stream_{};
  std::string out_;
};

std::string deflated(const std::string& bytes) {
  Deflater deflater;
  deflater.add(bytes, Z_FINISH);
  return deflater.out();
}

constexpr const char* kExplicitLittle = "1.2.840.10008.1.2.1";
constexpr const char* kDeflated = "1.2.840.10008.1.2.1.99";

}  // namespace

void write_nested_sequences(const std::filesystem::path& file, unsigned depth, const NestingLayout& layout) {
  const Encoding outer = layout.in_meta ? Encoding{true, true} : Encoding{layout.explicit_vr, layout.little_endian};
  const std::uint16_t group = layout.in_meta ? 0x0002 : 0x0040;
  const std::uint16_t element = layout.in_meta ? 0x0200 : 0xA730;
  // The items of a UN sequence, and all inside them, are Implicit VR Little Endian.
  const Encoding inner = layout.unknown_vr ? Encoding{false, true} : outer;
  auto header_size = [&](unsigned level) { return (level == 0 ? outer : inner).explicit_vr ? 12u : 8u; };
  // Defined lengths, from the innermost (empty) item outwards.
  std::vector<std::uint32_t> item_length(depth, 0), sequence_length(depth, 0);
  // A length covers everything inside it, hence the walk from the inside out. Depth 2 in explicit
  // VR: level 1 has item 0 and sequence 8, level 0 has item 12 + 8 = 20 and sequence 28.
  for (unsigned level = depth; level-- > 0;) {
    item_length[level] = level + 1 < depth ? header_size(level + 1) + sequence_length[level + 1] : 0;
    sequence_length[level] = 8 + item_length[level];
  }
  std::string dataset;
  for (unsigned level = 0; level < depth; ++level) {
    const bool first = level == 0;
    put_long_header(dataset, group, element, first && layout.unknown_vr ? "UN" : "SQ",
                    layout.defined_lengths ? sequence_length[level] : kUndefined, first ? outer : inner);
    put_item_tag(dataset, 0xE000, layout.defined_lengths ? item_length[level] : kUndefined, inner.little_endian);
  }
  // Undefined lengths need one item and one sequence delimiter per level, after the innermost
  // item.
  if (!layout.defined_lengths) {
    for (unsigned level = 0; level < depth; ++level) {
      put_item_tag(dataset, 0xE00D, 0, inner.little_endian);
      put_item_tag(dataset, 0xE0DD, 0, inner.little_endian);
    }
  }
  const char* syntax = layout.deflated ? kDeflated
                       : !layout.explicit_vr ? "1.2.840.10008.1.2"
                       : layout.little_endian ? kExplicitLittle
                                              : "1.2.840.10008.1.2.2";
  if (layout.in_meta) {
    std::string modality;  // a data set of one element after the meta elements
    put_tag(modality, 0x0008, 0x0060, true);
    modality += "CS";
    put16(modality, 2, true);
    modality += "OT";
    write_part10(file, kExplicitLittle, modality, dataset);
    return;
  }
  write_part10(file, syntax, layout.deflated ? deflated(dataset) : dataset);
}

void write_deflated_zeros(const std::filesystem::path& file, std::uint64_t zero_bytes, bool garbage_after) {
  Deflater deflater;
  const std::string chunk(1 << 20, '\0');
  for (std::uint64_t done = 0; done < zero_bytes; done += chunk.size())
    deflater.add(chunk.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), zero_bytes - done))),
                 Z_NO_FLUSH);
  if (garbage_after) {
    // Ends the output so far on a byte boundary, so the bytes appended next are read as a block
    // header.
    deflater.add("", Z_SYNC_FLUSH);
    deflater.out() += std::string(4096, '\xFF');  // a block of the reserved type: inflation fails here
  } else {
    deflater.add("", Z_FINISH);
  }
  write_part10(file, kDeflated, deflater.out());
}

void write_deflated_large_value(const std::filesystem::path& file, std::uint32_t declared_length) {
  std::string dataset;
  put_long_header(dataset, 0x0042, 0x0011, "OB", declared_length, {true, true});
  dataset += std::string(16, '\0');
  write_part10(file, kDeflated, deflated(dataset));
}

}  // namespace testsupport
