#include "fileops/dicom_dataset.h"

#include "fileops/codecs.h"
#include "fileops/dicom_file_kind.h"
#include "fileops/japanese_text.h"
#include "fileops/pixel_decoding.h"
#include "fileops/structure_check.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcspchrs.h>
#include <dcmtk/dcmdata/dcvr.h>
#include <dcmtk/dcmdata/dcvrpobw.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace fileops {
namespace {

std::string quoted(const std::filesystem::path& file) { return "\"" + file.string() + "\""; }

std::string damaged(const std::filesystem::path& file, const std::string& reason) {
  return "Damaged DICOM file " + quoted(file) + ": " + reason;
}

// Before DCMTK parses anything: a file that would exhaust its recursion or
// inflate without bound is damaged, like any file it cannot parse.
void refuse_hostile_structure(const std::filesystem::path& file) {
  if (const auto reason = hostile_structure(file)) throw DamagedDicomError(damaged(file, *reason), file);
}

// Some writers store standard attributes with the VR "UN". Read with the
// dictionary's VR, they are what they are everywhere else (a UID, a name, a
// sequence whose items the engine cleans); as UN the engine could neither
// map nor descend them. DCMTK's flag is process-wide; nothing in this
// program reads DICOM any other way.
void read_unknown_vr_as_dictionary_vr() {
  static std::once_flag once;
  std::call_once(once, [] { dcmEnableUnknownVRConversion.set(OFTrue); });
}

// Values longer than the read length are left in the file and read on first
// use; with the largest length every value is read at once.
constexpr Uint32 kReadEveryValue = 0xFFFFFFFFu;

// The 128-byte preamble and "DICM"; the stream is back at its start afterwards.
bool has_part10_header(DcmInputStream& stream) {
  char head[132];
  stream.mark();
  const bool part10 = stream.read(head, sizeof head) == sizeof head &&
                      std::memcmp(head + 128, "DICM", 4) == 0;
  stream.putback();
  return part10 && stream.good();
}

// DCMTK finds a tag by keyword with a scan of its whole dictionary; the list
// rebuild asks for the same few keywords for every file, so keep the answers.
DcmTagKey tag_for_keyword(std::string_view keyword) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::optional<DcmTagKey>> known;
  const std::string name(keyword);
  // The lock also covers the dictionary scan, so two threads never look up the same new keyword
  // twice.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = known.find(name);
  if (it == known.end()) {
    DcmTag tag;
    // An unknown keyword is stored as an empty optional, so asking again throws without another
    // scan.
    std::optional<DcmTagKey> found;
    if (DcmTag::findTagFromName(name.c_str(), tag).good()) found = tag;
    it = known.emplace(name, found).first;
  }
  if (!it->second) throw ElementNotFoundError(name);
  return *it->second;
}

// Looks in the data set first, then in the meta header (TransferSyntaxUID and friends).
DcmElement* find_element(DcmFileFormat& file, std::string_view keyword) {
  const DcmTagKey key = tag_for_keyword(keyword);
  DcmElement* element = nullptr;
  // Only top-level elements are searched; one that exists solely inside a sequence item counts as
  // missing.
  if (file.getDataset()->findAndGetElement(key, element).good() && element) return element;
  if (file.getMetaInfo()->findAndGetElement(key, element).good() && element) return element;
  throw ElementNotFoundError(std::string(keyword));
}

// The VRs whose bytes are interpreted through SpecificCharacterSet. Others, such as CS, DA or DS,
// use the default repertoire and need no conversion.
bool is_character_string(DcmEVR vr) {
  switch (vr) {
    case EVR_SH: case EVR_LO: case EVR_ST: case EVR_LT: case EVR_UT: case EVR_PN: case EVR_UC:
      return true;
    default:
      return false;
  }
}

// Bytes that are not plain ASCII, when no conversion to UTF-8 is possible,
// become U+FFFD so that the text is still valid UTF-8.
std::string ascii_or_replacement(const std::string& raw) {
  // Works per byte, so a character stored as two bytes above 0x7F becomes two U+FFFD.
  std::string out;
  for (unsigned char c : raw) {
    if (c < 0x80) out += static_cast<char>(c);
    else out += "\xEF\xBF\xBD";
  }
  return out;
}

// DCMTK on glibc cannot convert the Japanese multi-byte sets itself.
std::optional<std::string> japanese_text(DcmFileFormat& file, const OFString& raw) {
  OFString declared;
  // All values arrive joined by backslashes, so the searches below also find a set declared as the
  // second value. A missing element leaves the string empty and gives nullopt.
  file.getDataset()->findAndGetOFStringArray(DCM_SpecificCharacterSet, declared);
  if (declared.find("ISO 2022 IR 87") == OFString_npos &&
      declared.find("ISO 2022 IR 159") == OFString_npos)
    return std::nullopt;
  return japanese_iso2022_to_utf8(raw.c_str());
}

// Tries DCMTK's conversion first, then the Japanese converter, then the ASCII replacement, so a
// text that cannot be converted still gives a result. A value that cannot be read counts as empty.
std::string element_text(DcmFileFormat& file, DcmElement& element) {
  OFString raw;
  if (element.getOFStringArray(raw).bad()) raw.clear();
  if (!is_character_string(element.getVR())) return raw.c_str();
  DcmSpecificCharacterSet converter;
  if (converter.selectCharacterSet(*file.getDataset()).bad()) {
    if (const auto japanese = japanese_text(file, raw)) return *japanese;
    return ascii_or_replacement(raw.c_str());
  }
  // convertCharacterSet rewrites the element it is called on. A clone is converted so that the
  // loaded data set keeps its original bytes, which save() writes out.
  std::unique_ptr<DcmElement> copy(OFstatic_cast(DcmElement*, element.clone()));
  OFString converted;
  if (copy->convertCharacterSet(converter).good() && copy->getOFStringArray(converted).good())
    return converted.c_str();
  if (const auto japanese = japanese_text(file, raw)) return *japanese;
  return ascii_or_replacement(raw.c_str());
}

// PN caret form, without empty trailing component groups ("A^B=" is "A^B").
std::string person_name(std::string text) {
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

// DICOM pads text to even length with spaces: "-12.5 " becomes "-12.5", and text of spaces alone
// becomes empty.
std::string trim_spaces(const std::string& text) {
  const auto begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  const auto end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

// The PixelData element of the data set, or ElementNotFoundError.
DcmElement& pixel_data_element(const DcmFileFormat& file) {
  DcmElement* element = nullptr;
  auto& dataset = *const_cast<DcmFileFormat&>(file).getDataset();
  if (dataset.findAndGetElement(DCM_PixelData, element).bad() || !element)
    throw ElementNotFoundError("PixelData");
  return *element;
}

// Least significant byte first on any host: 0x00000102 is appended as 02 01 00 00.
void append_le32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The encapsulated value: each item as (FFFE,E000), its length, its bytes.
std::vector<std::uint8_t> encapsulated_bytes(DcmPixelSequence& sequence) {
  std::vector<std::uint8_t> out;
  // The list's own cursor: fetching fragment i by index walks from the start.
  for (DcmObject* object = sequence.nextInContainer(nullptr); object; object = sequence.nextInContainer(object)) {
    auto* item = dynamic_cast<DcmPixelItem*>(object);
    if (!item) throw std::runtime_error("unreadable pixel data item");
    const Uint32 length = item->getLength();
    out.insert(out.end(), {0xFE, 0xFF, 0x00, 0xE0});
    append_le32(out, length);
    if (length == 0) continue;
    Uint8* bytes = nullptr;
    if (item->getUint8Array(bytes).bad() || !bytes)
      throw std::runtime_error("unreadable pixel data item");
    out.insert(out.end(), bytes, bytes + length);
  }
  return out;
}

}  // namespace

DicomDataset::DicomDataset(std::unique_ptr<DcmFileFormat> file, std::filesystem::path source)
    : file_(std::move(file)), source_(std::move(source)) {}
// The move operations and destructor are defined here because the header only forward-declares
// DcmFileFormat, and unique_ptr needs the full type to delete it. A moved-from object holds no
// file and must not be read.
DicomDataset::DicomDataset(DicomDataset&&) noexcept = default;
DicomDataset& DicomDataset::operator=(DicomDataset&&) noexcept = default;
DicomDataset::~DicomDataset() = default;

DcmFileFormat& DicomDataset::dcm() { return *file_; }
const DcmFileFormat& DicomDataset::dcm() const { return *file_; }

DicomDataset DicomDataset::read(const std::filesystem::path& file) {
  read_unknown_vr_as_dictionary_vr();
  // The common case, a sound Part 10 file, is parsed once: the header is
  // checked on the stream that DCMTK then parses (after a look at its element
  // headers), and every value is read in that one pass, none lazily, so the
  // file is not needed (nor held) later.
  {
    DcmInputFileStream stream(file.string().c_str());
    if (stream.good() && has_part10_header(stream)) {
      refuse_hostile_structure(file);
      auto format = std::make_unique<DcmFileFormat>();
      format->transferInit();
      const OFCondition status = format->read(stream, EXS_Unknown, EGL_noChange, kReadEveryValue);
      format->transferEnd();
      if (status.good()) return DicomDataset(std::move(format), file);
    }
  }
  // Anything else (no such file, not DICOM, damaged) is judged by the
  // classifying read, whose error kinds and texts callers see.
  return read_classified(file);
}

DicomDataset DicomDataset::read_classified(const std::filesystem::path& file) {
  // What the bytes are decides the error kind before DCMTK parses anything:
  // DCMTK happily reads a text file as a data set of junk elements.
  switch (classify_dicom_file(file)) {
    case DicomFileKind::missing:
      throw FileNotFoundError("No such file: " + quoted(file), file);
    case DicomFileKind::unreadable:
      throw DicomReadError("Cannot open " + quoted(file) + ": " + std::strerror(errno), file);
    case DicomFileKind::not_dicom:
      throw NotDicomError("Not a DICOM file: " + quoted(file), file);
    case DicomFileKind::part10:
    case DicomFileKind::bare_dataset:
      break;
  }
  refuse_hostile_structure(file);
  auto format = std::make_unique<DcmFileFormat>();
  OFCondition status = format->loadFile(file.string().c_str());
  // Big values are read lazily by default; take them all now so that the
  // file is not needed (nor held) afterwards.
  if (status.good()) status = format->loadAllDataIntoMemory();
  if (status.bad())
    throw DamagedDicomError(damaged(file, status.text()), file);
  return DicomDataset(std::move(format), file);
}

void DicomDataset::save(const std::filesystem::path& file) const {
  auto& format = const_cast<DcmFileFormat&>(*file_);
  // Writing in the syntax the file was read with means the pixel data is not re-encoded.
  const E_TransferSyntax xfer = format.getDataset()->getOriginalXfer();
  const OFCondition status = format.saveFile(file.string().c_str(), xfer);
  if (status.bad()) {
    // The error_code overload keeps a failed removal from throwing in place of the save error.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);  // no half-written copy is left behind
    throw std::runtime_error("Cannot save " + quoted(file) + ": " + status.text());
  }
}

// Missing elements and unknown keywords both give false; an element that is present but empty
// gives true.
bool DicomDataset::has(std::string_view keyword) const {
  try {
    find_element(*file_, keyword);
    return true;
  } catch (const ElementNotFoundError&) {
    return false;
  }
}

std::string DicomDataset::value(std::string_view keyword) const {
  DcmElement& element = *find_element(*file_, keyword);
  const std::string text = element_text(*file_, element);
  if (keyword == "InstanceNumber") {
    const std::string number = trim_spaces(text);
    char* end = nullptr;
    // strtol sets errno only on overflow, so an older ERANGE has to be cleared first.
    errno = 0;
    const long value = std::strtol(number.c_str(), &end, 10);
    // The empty check is needed because strtol stops at the terminator of "" and would pass it as
    // 0. Trailing characters, as in "7a" or a second value "1\2", are rejected.
    if (number.empty() || *end != '\0' || errno == ERANGE)
      throw std::runtime_error("InstanceNumber is not an integer: \"" + text + "\"");
    char formatted[32];
    // Three is a minimum width: 7 gives "007", 1234 stays "1234", and -5 gives "-05" since the
    // sign counts.
    std::snprintf(formatted, sizeof formatted, "%03ld", value);
    return formatted;
  }
  if (keyword == "SliceLocation") return trim_spaces(text);
  if (element.getVR() == EVR_PN) return person_name(text);
  return text;
}

// Uses the first value only. A binary VR whose read fails breaks out of the switch to the throw at
// the end.
double DicomDataset::numeric_value(std::string_view keyword) const {
  DcmElement& element = *find_element(*file_, keyword);
  switch (element.getVR()) {
    case EVR_US: { Uint16 v = 0; if (element.getUint16(v).good()) return v; break; }
    case EVR_SS: { Sint16 v = 0; if (element.getSint16(v).good()) return v; break; }
    case EVR_UL: { Uint32 v = 0; if (element.getUint32(v).good()) return v; break; }
    case EVR_SL: { Sint32 v = 0; if (element.getSint32(v).good()) return v; break; }
    case EVR_FL: { Float32 v = 0; if (element.getFloat32(v).good()) return v; break; }
    case EVR_FD: { Float64 v = 0; if (element.getFloat64(v).good()) return v; break; }
    default: {
      // Text VRs such as DS and IS land here: "1.5\2.5" gives 1.5, while "1.5mm" or an empty value
      // throws.
      OFString text;
      element.getOFString(text, 0);
      const std::string number = trim_spaces(text.c_str());
      char* end = nullptr;
      const double v = std::strtod(number.c_str(), &end);
      if (!number.empty() && *end == '\0') return v;
    }
  }
  throw std::runtime_error(std::string(keyword) + " has no numeric value");
}

std::vector<std::uint8_t> DicomDataset::pixel_data_bytes() const {
  DcmElement& element = pixel_data_element(*file_);
  const E_TransferSyntax xfer = const_cast<DcmFileFormat&>(*file_).getDataset()->getOriginalXfer();
  const DcmXfer xfer_info(xfer);
  if (xfer_info.isEncapsulated()) {
    // Without an encapsulated representation in this syntax, control falls through to the flat
    // read below.
    if (auto* pixels = dynamic_cast<DcmPixelData*>(&element)) {
      DcmPixelSequence* sequence = nullptr;
      if (pixels->getEncapsulatedRepresentation(xfer, nullptr, sequence).good() && sequence)
        return encapsulated_bytes(*sequence);
    }
  }
  const Uint32 length = element.getLength();
  std::vector<std::uint8_t> out(length);
  if (length == 0) return out;
  // DCMTK keeps words in host order; ask for them in the file's own order.
  const E_ByteOrder order =
      xfer_info.getByteOrder() == EBO_unknown ? gLocalByteOrder : xfer_info.getByteOrder();
  // getPartialValue copies in the requested order without touching the element's own buffer. The
  // word 0x0102 from a big-endian file comes out as 01 02 on a little-endian host too.
  const OFCondition status = element.getPartialValue(out.data(), 0, length, nullptr, order);
  if (status.bad())
    throw std::runtime_error("Cannot read PixelData of " + quoted(source_) + ": " + status.text());
  return out;
}

std::span<const std::uint8_t> DicomDataset::pixel_data_view(std::vector<std::uint8_t>& storage) const {
  DcmElement& element = pixel_data_element(*file_);
  const DcmXfer xfer_info(const_cast<DcmFileFormat&>(*file_).getDataset()->getOriginalXfer());
  const E_ByteOrder order =
      xfer_info.getByteOrder() == EBO_unknown ? gLocalByteOrder : xfer_info.getByteOrder();
  // Native data held in host order are the stored bytes already.
  if (!xfer_info.isEncapsulated() && order == gLocalByteOrder && element.getLength() > 0) {
    Uint8* bytes = nullptr;
    if (element.getVR() == EVR_OW) {
      Uint16* words = nullptr;
      if (element.getUint16Array(words).good()) bytes = reinterpret_cast<Uint8*>(words);
    } else if (element.getUint8Array(bytes).bad()) {
      bytes = nullptr;
    }
    if (bytes) return {bytes, element.getLength()};
  }
  storage = pixel_data_bytes();
  return storage;
}

std::vector<std::int64_t> DicomDataset::pixel_array() const {
  // The decoders must be registered before DCMTK can decompress; repeated calls do nothing.
  register_codecs();
  return decode_pixels(*file_, source_);
}

}  // namespace fileops
