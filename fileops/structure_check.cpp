#include "fileops/structure_check.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <limits>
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
constexpr std::uint16_t kMetaGroup = 0x0002;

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
// inflation bound is measured by. Headers are read through a buffer of its
// own: DCMTK's stream costs a virtual call chain per read (and a seek, a
// system call, per skip), too much for millions of tiny elements.
class Bytes {
 public:
  Bytes(DcmInputStream& stream, std::uint64_t limit) : stream_(stream), limit_(limit), buffer_(16384) {}

  // False at the end of the data (or when DCMTK cannot deliver more).
  bool read(void* out, std::size_t size) {
    claim(size);
    auto* at = static_cast<char*>(out);
    while (size > 0) {
      if (begin_ == end_ && !refill()) return false;
      const std::size_t part = std::min(size, end_ - begin_);
      std::copy_n(buffer_.data() + begin_, part, at);
      begin_ += part;
      at += part;
      size -= part;
      position_ += part;
    }
    return true;
  }

  bool skip(std::uint64_t size) {
    claim(size);
    const std::size_t buffered = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - begin_));
    begin_ += buffered;
    position_ += buffered;
    size -= buffered;
    if (size == 0) return true;
    if (size < buffer_.size()) {
      if (!refill() || end_ - begin_ < size) return false;
      begin_ += static_cast<std::size_t>(size);
      position_ += size;
      return true;
    }
    // A long value: DCMTK seeks over it, or inflates it without keeping it.
    while (size > 0) {
      const offile_off_t got = stream_.skip(static_cast<offile_off_t>(size));
      if (got <= 0) return false;
      size -= static_cast<std::uint64_t>(got);
      position_ += static_cast<std::uint64_t>(got);
    }
    return true;
  }

  // The next `size` bytes (at most the buffer's size) without taking them,
  // or nullptr when the data ends before.
  const unsigned char* peek(std::size_t size) {
    if (end_ - begin_ < size && !refill()) return nullptr;
    if (end_ - begin_ < size) return nullptr;
    return reinterpret_cast<const unsigned char*>(buffer_.data() + begin_);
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

  // Keeps what is still buffered and fills the rest.
  bool refill() {
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_), buffer_.begin() + static_cast<std::ptrdiff_t>(end_),
              buffer_.begin());
    end_ -= begin_;
    begin_ = 0;
    while (end_ < buffer_.size()) {
      const offile_off_t got = stream_.read(buffer_.data() + end_, static_cast<offile_off_t>(buffer_.size() - end_));
      if (got <= 0) break;
      end_ += static_cast<std::size_t>(got);
    }
    return end_ > 0;
  }

  DcmInputStream& stream_;
  std::uint64_t limit_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  std::uint64_t position_ = 0;
};

std::uint16_t u16(const unsigned char* b, bool little) {
  return static_cast<std::uint16_t>(little ? b[0] | b[1] << 8 : b[0] << 8 | b[1]);
}
std::uint32_t u32(const unsigned char* b, bool little) {
  return little ? std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24
                : std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | std::uint32_t{b[3]};
}

constexpr std::uint16_t vr_code(const char (&vr)[3]) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(vr[0]) << 8 | static_cast<unsigned char>(vr[1]));
}
constexpr std::uint16_t kNoVr = 0;  // implicit VR

// VRs whose explicit header has a 2-byte length; every other one, and a VR
// that DCMTK does not know, has two reserved bytes and a 4-byte length.
bool has_long_length(std::uint16_t vr) {
  switch (vr) {
    case vr_code("AE"): case vr_code("AS"): case vr_code("AT"): case vr_code("CS"): case vr_code("DA"):
    case vr_code("DS"): case vr_code("DT"): case vr_code("FL"): case vr_code("FD"): case vr_code("IS"):
    case vr_code("LO"): case vr_code("LT"): case vr_code("PN"): case vr_code("SH"): case vr_code("SL"):
    case vr_code("SS"): case vr_code("ST"): case vr_code("TM"): case vr_code("UI"): case vr_code("UL"):
    case vr_code("US"):
      return false;
    default:
      return true;
  }
}

enum class Kind { item, sequence, fragments };
struct Frame {
  Kind kind;
  std::uint64_t end;  // kNoEnd: undefined length
  Encoding encoding;
};

using Tag = std::array<unsigned char, 4>;

// Walks the element headers as DCMTK's parser would meet them, with an
// explicit stack instead of recursion, skipping every value that cannot
// hold items.
class NestingScan {
 public:
  // With `only_group`, the scan ends before the first element of another
  // group at the top level (the meta elements end where the data set begins).
  NestingScan(Bytes& bytes, Encoding encoding, std::optional<std::uint16_t> only_group = std::nullopt)
      : bytes_(bytes), only_group_(only_group) {
    frames_.push_back({Kind::item, kNoEnd, encoding});
  }

  // The tag already read that the scan starts with.
  void start_with(const Tag& tag) { pending_tag_ = tag; }
  // The top-level tag of another group that ended the scan.
  const std::optional<Tag>& stopped_at() const { return stopped_at_; }
  // The meta elements' TransferSyntaxUID, without padding.
  const std::optional<std::string>& transfer_syntax() const { return transfer_syntax_; }

  void run() {
    while (true) {
      while (frames_.size() > 1 && frames_.back().end != kNoEnd && bytes_.position() >= frames_.back().end) pop();
      const Encoding encoding = frames_.back().encoding;
      Tag tag{};
      if (pending_tag_) {
        tag = *pending_tag_;
        pending_tag_.reset();
      } else if (!bytes_.read(tag.data(), tag.size())) {
        return;
      }
      const std::uint16_t group = u16(tag.data(), encoding.little_endian);
      const std::uint16_t element = u16(tag.data() + 2, encoding.little_endian);
      if (only_group_ && frames_.size() == 1 && group != *only_group_) {
        stopped_at_ = tag;
        return;
      }
      if (group == kItemGroup) {
        if (!delimiter_or_item(element, encoding)) return;
      } else if (!data_element(group, element, encoding)) {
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

  bool data_element(std::uint16_t group, std::uint16_t element, Encoding encoding) {
    std::uint16_t vr = kNoVr;
    std::uint32_t length = 0;
    if (encoding.explicit_vr) {
      unsigned char head[2];
      if (!bytes_.read(head, sizeof head)) return false;
      vr = static_cast<std::uint16_t>(head[0] << 8 | head[1]);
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
      if (vr == vr_code("UN")) push(Kind::sequence, length, kUnknownSequenceEncoding);
      else if (vr == vr_code("OB") || vr == vr_code("OW") || group == 0x7FE0) push(Kind::fragments, length, encoding);
      else push(Kind::sequence, length, encoding);  // SQ, and what DCMTK reads as one
      return true;
    }
    if (vr == vr_code("SQ")) {
      push(Kind::sequence, length, encoding);
      return true;
    }
    if (only_group_ && frames_.size() == 1 && element == 0x0010 && length <= 64) return read_transfer_syntax(length);
    // A UN value, or an implicit one, is read as a sequence when the
    // dictionary (public or private) says so; its value then starts with an item.
    const bool may_hold_items = (vr == vr_code("UN") || !encoding.explicit_vr) && group != 0x7FE0 && length >= 8;
    if (!may_hold_items) return bytes_.skip(length);
    const Encoding inner = vr == vr_code("UN") ? kUnknownSequenceEncoding : encoding;
    const std::uint64_t end = bytes_.position() + length;
    Tag first{};
    if (!bytes_.read(first.data(), first.size())) return false;
    if (u16(first.data(), inner.little_endian) == kItemGroup && u16(first.data() + 2, inner.little_endian) == kItem) {
      frames_.push_back({Kind::sequence, end, inner});
      count_sequence();
      pending_tag_ = first;
      return true;
    }
    return bytes_.skip(length - first.size());
  }

  bool read_transfer_syntax(std::uint32_t length) {
    std::string uid(length, '\0');
    if (!bytes_.read(uid.data(), uid.size())) return false;
    while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' ')) uid.pop_back();
    transfer_syntax_ = uid;
    return true;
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
  std::optional<std::uint16_t> only_group_;
  std::vector<Frame> frames_;
  unsigned depth_ = 0;
  std::optional<Tag> pending_tag_;
  std::optional<Tag> stopped_at_;
  std::optional<std::string> transfer_syntax_;
};

// DCMTK guesses the syntax of a data set without a meta header (or whose
// meta header names none) from its first bytes; the scan asks it the same.
struct SyntaxGuess : DcmDataset {
  using DcmItem::checkTransferSyntax;
};

// The data set from `start` on, read afresh: its syntax guessed as DCMTK
// guesses it, or deflated, inflated by DCMTK's own filter up to the bound.
void scan_dataset_from(const std::filesystem::path& file, std::uint64_t start, E_TransferSyntax syntax) {
  DcmInputFileStream stream(file.string().c_str(), static_cast<offile_off_t>(start));
  if (!stream.good()) return;
  if (syntax == EXS_Unknown) syntax = SyntaxGuess().checkTransferSyntax(stream);
  const DcmXfer xfer(syntax);
  std::uint64_t limit = kNoEnd;
  if (xfer.getStreamCompression() == ESC_unsupported) return;
  if (xfer.getStreamCompression() != ESC_none) {
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(file, ec);
    if (ec) return;
    const std::uint64_t compressed = size > start ? size - start : 0;
    limit = std::min(std::max(compressed * kMaxInflationRatio, kInflationAlwaysAllowed), kMaxInflatedSize);
    if (stream.installCompressionFilter(xfer.getStreamCompression()).bad()) return;
  }
  Bytes bytes(stream, limit);
  NestingScan(bytes, {xfer.isExplicitVR(), xfer.getByteOrder() != EBO_BigEndian}).run();
}

}  // namespace

std::optional<std::string> hostile_structure(const std::filesystem::path& file) {
  DcmInputFileStream stream(file.string().c_str());
  if (!stream.good()) return std::nullopt;
  try {
    Bytes bytes(stream, kNoEnd);
    // The preamble, then the meta elements: DCMTK reads those by recursion
    // too, before it knows the data set's syntax. They are Explicit VR
    // Little Endian unless a writer got it wrong.
    const unsigned char* head = bytes.peek(132);
    if (head && std::memcmp(head + 128, "DICM", 4) == 0) bytes.skip(132);
    const unsigned char* first = bytes.peek(6);
    const bool explicit_meta = first && std::isupper(first[4]) && std::isupper(first[5]);
    NestingScan meta(bytes, {explicit_meta, true}, kMetaGroup);
    meta.run();
    if (!meta.stopped_at()) return std::nullopt;  // no data set after them
    const std::uint64_t dataset_start = bytes.position() - sizeof(Tag);
    const E_TransferSyntax syntax =
        meta.transfer_syntax() ? DcmXfer(meta.transfer_syntax()->c_str()).getXfer() : EXS_Unknown;
    const DcmXfer xfer(syntax);
    if (syntax == EXS_Unknown || xfer.getStreamCompression() != ESC_none) {
      scan_dataset_from(file, dataset_start, syntax);
    } else {
      NestingScan dataset(bytes, {xfer.isExplicitVR(), xfer.getByteOrder() != EBO_BigEndian});
      dataset.start_with(*meta.stopped_at());
      dataset.run();
    }
  } catch (const Refusal& refusal) {
    return refusal.reason;
  }
  return std::nullopt;
}

}  // namespace fileops
