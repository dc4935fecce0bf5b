// A de-identified copy is as valid DICOM as its original: the IOD validator
// dciodvfy (Debian's dicom3tools) finds no error in the copy that it did not
// find in the original.
#include "tests/deid/deid_test_support.h"
#include "tests/support/synthetic_dicom.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcvrobow.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using testsupport::SyntheticImage;
using testsupport::TempDir;

namespace {

std::string validator_output(const fs::path& file) {
  const std::string command = "dciodvfy '" + file.string() + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("cannot run dciodvfy");
  std::string out;
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
  return out;
}

// The validator's error lines, with the values that de-identification
// changes on purpose (quoted values, UIDs) written as placeholders.
std::set<std::string> error_lines(const fs::path& file) {
  static const std::regex quoted_value(R"(\] = <[^>]*>)");
  static const std::regex dotted_uid(R"(\b[0-9]+(\.[0-9]+)+\b)");
  static const std::regex bare_uid(R"(UID [0-9]+\b)");
  std::set<std::string> errors;
  std::istringstream lines(validator_output(file));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Error", 0) != 0) continue;
    line = std::regex_replace(line, quoted_value, "] = <value>");
    line = std::regex_replace(line, dotted_uid, "uid");
    line = std::regex_replace(line, bare_uid, "UID uid");
    errors.insert(line);
  }
  return errors;
}

bool validator_installed() { return std::system("command -v dciodvfy >/dev/null 2>&1") == 0; }

// A CT image with two overlay planes, each with its data.
void write_with_overlays(const fs::path& file) {
  SyntheticImage image;
  image.customize = [](DcmDataset& ds) {
    for (const Uint16 group : {0x6000, 0x6002}) {
      ds.putAndInsertUint16(DcmTagKey(group, 0x0010), 8);         // OverlayRows
      ds.putAndInsertUint16(DcmTagKey(group, 0x0011), 8);         // OverlayColumns
      ds.putAndInsertString(DcmTagKey(group, 0x0040), "G");       // OverlayType
      ds.putAndInsertString(DcmTagKey(group, 0x0050), "1\\1");    // OverlayOrigin
      ds.putAndInsertUint16(DcmTagKey(group, 0x0100), 1);         // OverlayBitsAllocated
      ds.putAndInsertUint16(DcmTagKey(group, 0x0102), 0);         // OverlayBitPosition
      ds.putAndInsertString(DcmTagKey(group, 0x0022), "Doe's marks");  // OverlayDescription
      const Uint16 bits[4] = {0xFFFF, 0, 0xFFFF, 0};                   // 8 x 8 bits
      ds.putAndInsertUint16Array(DcmTag(group, 0x3000, EVR_OW), bits, 4);
    }
  };
  testsupport::write_synthetic_dicom(file, image);
}

// A CT image whose SOPClassUID is stored with the VR "UN" (explicit VR), as
// some converters write standard attributes; the meta header is sound.
void write_with_un_sop_class(const fs::path& file) {
  testsupport::write_synthetic_dicom(file);
  DcmFileFormat format;
  ASSERT_TRUE(format.loadFile(file.c_str()).good());
  const std::string uid = std::string(UID_CTImageStorage) + '\0';  // even length, UI padding
  auto* un = new DcmOtherByteOtherWord(DcmTag(DCM_SOPClassUID, EVR_UN));
  ASSERT_TRUE(un->putUint8Array(reinterpret_cast<const Uint8*>(uid.data()), uid.size()).good());
  ASSERT_TRUE(format.getDataset()->insert(un, /*replaceOld=*/true).good());
  // Written as it stands: DCMTK's own meta update would already spoil the header.
  ASSERT_TRUE(format.saveFile(file.c_str(), EXS_LittleEndianExplicit, EET_ExplicitLength, EGL_recalcGL,
                              EPD_noChange, 0, 0, EWM_dontUpdateMeta)
                  .good());
}

struct ValidityCase {
  const char* name;
  std::function<void(const fs::path&)> write_input;
};
void PrintTo(const ValidityCase& c, std::ostream* os) { *os << c.name; }

ValidityCase pydicom(const char* name, const char* file) {
  return {name, [file](const fs::path& to) { fs::copy_file(testsupport::pydicom_file(file), to); }};
}

// The case's input written to in.dcm, with the validator at hand.
class WithInput : public ::testing::TestWithParam<ValidityCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(validator_installed()) << "dciodvfy is missing: apt-get install -y dicom3tools";
    GetParam().write_input(input);
  }
  TempDir dir;
  const fs::path input = dir / "in.dcm";
};

class CopyValidity : public WithInput {};

TEST_P(CopyValidity, TheValidatorFindsNoNewError) {
  deidtest::deidentify_file(deidtest::fixed_engine(), input, dir / "out.dcm");

  const std::set<std::string> before = error_lines(input);
  std::set<std::string> added;
  for (const auto& line : error_lines(dir / "out.dcm"))
    if (!before.count(line)) added.insert(line);
  std::string listed;
  for (const auto& line : added) listed += line + "\n";
  EXPECT_TRUE(added.empty()) << "new validator errors:\n" << listed;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CopyValidity,
    ::testing::Values(
        ValidityCase{"synthetic_ct", [](const fs::path& to) { testsupport::write_synthetic_dicom(to); }},
        ValidityCase{"synthetic_overlay_planes", write_with_overlays},
        ValidityCase{"synthetic_sop_class_as_un", write_with_un_sop_class},
        // Enhanced CT: DeviceSerialNumber is required with a value.
        pydicom("liver_1frame", "liver_1frame.dcm"), pydicom("liver_expb_1frame", "liver_expb_1frame.dcm"),
        pydicom("ct_small", "CT_small.dcm"), pydicom("mr_small_bigendian", "MR_small_bigendian.dcm"),
        pydicom("jpeg_lossy", "JPEG-lossy.dcm"), pydicom("rtdose", "rtdose.dcm"),
        pydicom("rtplan", "rtplan.dcm"), pydicom("rtstruct", "rtstruct.dcm"),
        pydicom("rtdose_rle", "rtdose_rle.dcm"), pydicom("rtdose_rle_1frame", "rtdose_rle_1frame.dcm"),
        pydicom("comprehensive_sr", "test-SR.dcm")),
    [](const auto& info) { return std::string(info.param.name); });

// The meta header names the data set's class even where the file stores
// SOPClassUID with the VR "UN" (RT dose files written by GDCM).
class MetaSopClass : public WithInput {};

TEST_P(MetaSopClass, MatchesTheDataSet) {
  DcmFileFormat original;
  ASSERT_TRUE(original.loadFile(input.c_str()).good());
  OFString original_class;
  ASSERT_TRUE(original.getMetaInfo()->findAndGetOFString(DCM_MediaStorageSOPClassUID, original_class).good());

  auto copy = deidtest::deidentify_file(deidtest::fixed_engine(), input, dir / "out.dcm");
  DcmDataset& ds = *copy.dcm().getDataset();
  EXPECT_EQ(deidtest::text_at(*copy.dcm().getMetaInfo(), DCM_MediaStorageSOPClassUID), original_class.c_str());
  EXPECT_EQ(deidtest::text_at(ds, DCM_SOPClassUID), original_class.c_str());
  EXPECT_EQ(deidtest::text_at(*copy.dcm().getMetaInfo(), DCM_MediaStorageSOPInstanceUID),
            deidtest::text_at(ds, DCM_SOPInstanceUID));
  for (const auto& line : error_lines(dir / "out.dcm"))
    EXPECT_EQ(line.find("MediaStorageSOP"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Files, MetaSopClass,
                         ::testing::Values(ValidityCase{"synthetic_sop_class_as_un", write_with_un_sop_class},
                                           pydicom("rtdose_rle", "rtdose_rle.dcm"),
                                           pydicom("rtdose_rle_1frame", "rtdose_rle_1frame.dcm")),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
