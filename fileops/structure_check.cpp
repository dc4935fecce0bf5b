#include "fileops/structure_check.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

namespace fileops {
namespace {

constexpr std::uint16_t kItemGroup = 0xFFFE;
constexpr std::uint16_t kItem = 0xE000;
constexpr std::uint16_t kItemEnd = 0xE00D;
constexpr std::uint16_t kSequenceEnd = 0xE0DD;
constexpr std::uint32_t kUndefinedLength = 0xFFFFFFFFu;
constexpr std::uint64_t kNoEnd = std::numeric_limits<std::uint64_t>::max();

struct Encoding {
  bool explicit_vr = true;
  bool little_endian = true;
};
// The items of a UN sequence are Implicit VR Little Endian, whatever the file's syntax.
constexpr Encoding kUnknownSequenceEncoding{false, true};

// Thrown inside the scan; the reason becomes the answer.
struct Refusal {
  std::string reason;
};

// The data set's bytes from its first element on, with the count that the
// inflation bound is measured by.
class Bytes {
  static constexpr std::size_t kReadRatherThanSeek = 4096;

 public:
  Bytes(DcmInputStream& stream, std::uint64_t limit) : stream_(stream), limit_(limit) {}

  // False at the end of the data (or when DCMTK cannot deliver more).
  bool read(void* out, std::size_t size) {
    claim(size);
    auto* at = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < size) {
      const offile_off_t got = stream_.read(at + done, static_cast<offile_off_t>(size - done));
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    position_ += size;
    return true;
  }

  bool skip(std::uint64_t size) {
    // DCMTK skips by seeking, a system call each; a short value costs less
    // read through the stream's buffer.
    if (size <= kReadRatherThanSeek) {
      char scratch[kReadRatherThanSeek];
      return read(scratch, static_cast<std::size_t>(size));
    }
    claim(size);
    std::uint64_t done = 0;
    while (done < size) {
      const offile_off_t got = stream_.skip(static_cast<offile_off_t>(size - done));
      if (got <= 0) return false;
      done += static_cast<std::uint64_t>(got);
    }
    position_ += size;
    return true;
  }

  std::uint64_t position() const { return position_; }

 private:
  // A value that would take the data set past its bound is refused before
  // a byte of it is inflated.
  void claim(std::uint64_t size) const {
    if (size > limit_ || position_ > limit_ - size)
      throw Refusal{"the deflated data set inflates to more than " + std::to_string(limit_) +
                    " bytes (" + std::to_string(kMaxInflationRatio) + " times its compressed size, at most " +
                    std::to_string(kMaxInflatedSize) + ")"};
  }

  DcmInputStream& stream_;
  std::uint64_t limit_;
  std::uint64_t position_ = 0;
};

std::uint16_t u16(const unsigned char* b, bool little) {
  return static_cast<std::uint16_t>(little ? b[0] | b[1] << 8 : b[0] << 8 | b[1]);
}
std::uint32_t u32(const unsigned char* b, bool little) {
  return little ? std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24
                : std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | std::uint32_t{b[3]};
}

// VRs whose explicit header has two reserved bytes and a 4-byte length; DCMTK
// reads a VR it does not know the same way.
bool has_long_length(std::string_view vr) {
  static constexpr std::string_view kShort[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS",
                                                "LO", "LT", "PN", "SH", "SL", "SS", "ST", "TM", "UI", "UL", "US"};
  return std::find(std::begin(kShort), std::end(kShort), vr) == std::end(kShort);
}

enum class Kind { item, sequence, fragments };
struct Frame {
  Kind kind;
  std::uint64_t end;  // kNoEnd: undefined length
  Encoding encoding;
};

// Walks the element headers as DCMTK's parser would meet them, with an
// explicit stack instead of recursion, skipping every value that cannot
// hold items.
class NestingScan {
 public:
  NestingScan(Bytes& bytes, Encoding encoding) : bytes_(bytes) { frames_.push_back({Kind::item, kNoEnd, encoding}); }

  void run() {
    while (true) {
      while (frames_.size() > 1 && frames_.back().end != kNoEnd && bytes_.position() >= frames_.back().end) pop();
      const Encoding encoding = frames_.back().encoding;
      std::array<unsigned char, 4> tag{};
      if (pending_tag_) {
        tag = *pending_tag_;
        pending_tag_.reset();
      } else if (!bytes_.read(tag.data(), tag.size())) {
        return;
      }
      const std::uint16_t group = u16(tag.data(), encoding.little_endian);
      const std::uint16_t element = u16(tag.data() + 2, encoding.little_endian);
      if (group == kItemGroup) {
        if (!delimiter_or_item(element, encoding)) return;
      } else if (!data_element(group, encoding)) {
        return;
      }
    }
  }

 private:
  // Items and delimiters carry no VR in any transfer syntax.
  bool delimiter_or_item(std::uint16_t element, Encoding encoding) {
    unsigned char raw[4];
    if (!bytes_.read(raw, sizeof raw)) return false;
    const std::uint32_t length = u32(raw, encoding.little_endian);
    if (element == kItem) {
      if (frames_.back().kind == Kind::fragments) return length != kUndefinedLength && bytes_.skip(length);
      push(Kind::item, length, encoding);
    } else if (element == kItemEnd) {
      if (frames_.back().kind == Kind::item && frames_.size() > 1) pop();
    } else if (element == kSequenceEnd) {
      while (frames_.size() > 1) {
        const Kind closed = frames_.back().kind;
        pop();
        if (closed != Kind::item) break;
      }
    } else if (length != kUndefinedLength) {
      return bytes_.skip(length);
    }
    return true;
  }

  bool data_element(std::uint16_t group, Encoding encoding) {
    std::string vr;
    std::uint32_t length = 0;
    if (encoding.explicit_vr) {
      unsigned char head[2];
      if (!bytes_.read(head, sizeof head)) return false;
      vr.assign(reinterpret_cast<const char*>(head), 2);
      if (has_long_length(vr)) {
        unsigned char raw[6];
        if (!bytes_.read(raw, sizeof raw)) return false;
        length = u32(raw + 2, encoding.little_endian);
      } else {
        unsigned char raw[2];
        if (!bytes_.read(raw, sizeof raw)) return false;
        length = u16(raw, encoding.little_endian);
      }
    } else {
      unsigned char raw[4];
      if (!bytes_.read(raw, sizeof raw)) return false;
      length = u32(raw, encoding.little_endian);
    }
    if (length == kUndefinedLength) {
      if (vr == "UN") push(Kind::sequence, length, kUnknownSequenceEncoding);
      else if (vr == "OB" || vr == "OW" || group == 0x7FE0) push(Kind::fragments, length, encoding);
      else push(Kind::sequence, length, encoding);  // SQ, and what DCMTK reads as one
      return true;
    }
    if (vr == "SQ") {
      push(Kind::sequence, length, encoding);
      return true;
    }
    // A UN value, or an implicit one, is read as a sequence when the
    // dictionary (public or private) says so; its value then starts with an item.
    const bool may_hold_items = (vr == "UN" || !encoding.explicit_vr) && group != 0x7FE0 && length >= 8;
    if (!may_hold_items) return bytes_.skip(length);
    const Encoding inner = vr == "UN" ? kUnknownSequenceEncoding : encoding;
    const std::uint64_t end = bytes_.position() + length;
    std::array<unsigned char, 4> first{};
    if (!bytes_.read(first.data(), first.size())) return false;
    if (u16(first.data(), inner.little_endian) == kItemGroup && u16(first.data() + 2, inner.little_endian) == kItem) {
      frames_.push_back({Kind::sequence, end, inner});
      count_sequence();
      pending_tag_ = first;
      return true;
    }
    return bytes_.skip(length - first.size());
  }

  void push(Kind kind, std::uint32_t length, Encoding encoding) {
    frames_.push_back({kind, length == kUndefinedLength ? kNoEnd : bytes_.position() + length, encoding});
    if (kind == Kind::sequence) count_sequence();
  }

  void count_sequence() {
    if (++depth_ > kMaxSequenceDepth)
      throw Refusal{"sequences nested more than " + std::to_string(kMaxSequenceDepth) + " levels deep"};
  }

  void pop() {
    if (frames_.back().kind == Kind::sequence) --depth_;
    frames_.pop_back();
  }

  Bytes& bytes_;
  std::vector<Frame> frames_;
  unsigned depth_ = 0;
  std::optional<std::array<unsigned char, 4>> pending_tag_;
};

// DCMTK guesses the syntax of a data set without a meta header (or whose
// meta header names none) from its first bytes; the scan asks it the same.
struct SyntaxGuess : DcmDataset {
  using DcmItem::checkTransferSyntax;
};

}  // namespace

std::optional<std::string> hostile_structure(const std::filesystem::path& file) {
  DcmInputFileStream stream(file.string().c_str());
  if (!stream.good()) return std::nullopt;
  // The meta header as DCMTK reads it, preamble or none; the data set follows.
  DcmMetaInfo meta;
  meta.transferInit();
  const OFCondition status = meta.read(stream, EXS_Unknown, EGL_noChange);
  meta.transferEnd();
  if (status.bad() || !stream.good()) return std::nullopt;
  const std::uint64_t dataset_start = static_cast<std::uint64_t>(stream.tell());

  E_TransferSyntax syntax = EXS_Unknown;
  OFString uid;
  if (meta.findAndGetOFString(DCM_TransferSyntaxUID, uid).good()) syntax = DcmXfer(uid.c_str()).getXfer();
  if (syntax == EXS_Unknown) syntax = SyntaxGuess().checkTransferSyntax(stream);
  const DcmXfer xfer(syntax);

  std::uint64_t limit = kNoEnd;
  if (xfer.getStreamCompression() != ESC_none) {
    if (xfer.getStreamCompression() == ESC_unsupported) return std::nullopt;
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(file, ec);
    if (ec) return std::nullopt;
    const std::uint64_t compressed = size > dataset_start ? size - dataset_start : 0;
    limit = std::min(std::max(compressed * kMaxInflationRatio, kInflationAlwaysAllowed), kMaxInflatedSize);
    if (stream.installCompressionFilter(xfer.getStreamCompression()).bad()) return std::nullopt;
  }
  try {
    Bytes bytes(stream, limit);
    NestingScan(bytes, {xfer.isExplicitVR(), xfer.getByteOrder() != EBO_BigEndian}).run();
  } catch (const Refusal& refusal) {
    return refusal.reason;
  }
  return std::nullopt;
}

}  // namespace fileops
