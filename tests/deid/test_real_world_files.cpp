// Real-world files (Debian's python3-pydicom) come out without identifying
// attributes, with their pixel data unchanged, and still readable.
#include "deid/profile_table.h"
#include "deid/uid_mapping.h"
#include "tests/deid/deid_test_support.h"
#include "tests/support/synthetic_dicom.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using deidtest::text_at;
using deidtest::text_of;

// The charset samples lie in a directory beside the one that pydicom_file resolves names in, so
// the path steps up one level first.
std::filesystem::path charset_file(const std::string& name) {
  return testsupport::pydicom_file("../charset_files") / name;
}

// The list is built once, on the first call, and later calls return a reference to the same
// vector. A name added here becomes a test case of its own, and a file that is not installed fails
// that case at its first assertion.
const std::vector<std::filesystem::path>& real_world_files() {
  static const std::vector<std::filesystem::path> files = [] {
    std::vector<std::filesystem::path> out;
    for (const char* name :
         {"CT_small.dcm", "MR_small.dcm", "MR_small_bigendian.dcm", "MR_small_implicit.dcm", "ExplVR_BigEnd.dcm",
          "MR_small_RLE.dcm", "SC_rgb_rle.dcm", "JPEG-lossy.dcm", "JPEG2000.dcm", "SC_rgb_jpeg_dcmtk.dcm",
          "MR_small_jpeg_ls_lossless.dcm", "image_dfl.dcm", "test-SR.dcm", "reportsi.dcm", "rtstruct.dcm",
          "rtplan.dcm", "rtdose.dcm", "rtdose_rle.dcm", "rtdose_rle_1frame.dcm", "priv_SQ.dcm", "nested_priv_SQ.dcm", "UN_sequence.dcm", "waveform_ecg.dcm"})
      out.push_back(testsupport::pydicom_file(name));
    for (const char* name : {"chrJapMulti.dcm", "chrH31.dcm", "chrRuss.dcm", "chrSQEncoding.dcm", "chrX1.dcm"})
      out.push_back(charset_file(name));
    return out;
  }();
  return files;
}

// Which table rows mean "must not survive as they were".
bool removed_by_table(const DcmTagKey& tag, DcmEVR vr) {
  // Both descriptions are exempt whatever the table says, so a copy that still holds them passes.
  if (tag == DCM_StudyDescription || tag == DCM_SeriesDescription) return false;
  const auto* entry = deid::find_profile_entry(tag.getGroup(), tag.getElement());
  // Attributes the table does not list, or lists with a code other than X, are not judged here;
  // the name and UID checks of the test still cover them.
  if (entry == nullptr || entry->code != deid::ProfileCode::X) return false;
  // A row with the modified dates option lets date and time values stay in changed form. The same
  // row still demands removal when the element has some other VR.
  return !(entry->modified_dates_option && (vr == EVR_DA || vr == EVR_DT || vr == EVR_TM));
}

// Decides by the end of the dictionary keyword: ReferencedSOPClassUID ends in ClassUID and counts
// as a class, while ReferencedSOPInstanceUID matches no suffix. Such UIDs say what kind of object
// something is, not which one, so they may stay unchanged.
bool names_a_class(const DcmTagKey& tag) {
  const std::string keyword = DcmTag(tag).getTagName();
  for (const char* suffix : {"ClassUID", "TransferSyntaxUID", "CodingSchemeUID", "SOPClassesInStudy"}) {
    const std::string s = suffix;
    // The length test must come first, because the unsigned subtraction would wrap for a keyword
    // shorter than the suffix.
    if (keyword.size() >= s.size() && keyword.compare(keyword.size() - s.size(), s.size(), s) == 0) return true;
  }
  return false;
}

// Splits a multi-valued DICOM text at its backslashes. "A\B" gives "A" and "B", and an empty text
// gives one empty string, so callers have to expect empty values.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\\', start)) != std::string::npos; start = end + 1)
    out.push_back(text.substr(start, end - start));
  // The tail after the last backslash, or the whole text if there was none.
  out.push_back(text.substr(start));
  return out;
}

// Strips only the end, in any mix of spaces and carets: "Doe^John^^ " becomes "Doe^John".
// Originals and copied values both pass through here, so a difference in padding cannot hide a
// surviving name.
std::string without_padding(std::string value) {
  while (!value.empty() && (value.back() == ' ' || value.back() == '^')) value.pop_back();
  return value;
}

struct Originals {
  std::set<std::string> patient_texts;  // must not occur anywhere in the copy's bytes
  std::set<std::string> names_and_uids;  // no PN or UI element of the copy may hold one
};

// Has to see the input's data set, since the copy no longer holds these values. One value can land
// in both sets, as a patient name of six or more characters does.
Originals identifying_originals(DcmDataset& original) {
  Originals out;
  const DcmTagKey patient_tags[] = {DCM_PatientName, DCM_PatientID, DCM_RETIRED_OtherPatientIDs,
                                    DCM_OtherPatientNames, DCM_PatientBirthName, DCM_PatientMotherBirthName,
                                    DCM_PatientAddress};
  deidtest::visit_elements(original, [&out, &patient_tags](DcmElement& element) {
    const DcmTagKey tag = element.getTag();
    const DcmEVR vr = element.ident();
    for (std::string value : split(text_of(element))) {
      value = without_padding(value);
      if (value.empty()) continue;
      // Shorter values are left out because a few characters can turn up by chance in pixel data
      // or in other text, which would fail the byte search for no reason.
      for (const auto& patient_tag : patient_tags)
        if (tag == patient_tag && value.size() >= 6) out.patient_texts.insert(value);
      // Class UIDs and registered UIDs are the same in every file that uses them and may appear in
      // the copy, so listing them would reject a correct result.
      if (vr == EVR_PN || (vr == EVR_UI && !names_a_class(tag) && !deid::is_standard_uid(value)))
        out.names_and_uids.insert(value);
    }
  });
  return out;
}

class RealWorldFile : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(RealWorldFile, ComesOutDeidentifiedAndReadable) {
  const auto& input = GetParam();
  ASSERT_TRUE(std::filesystem::exists(input)) << input;
  testsupport::TempDir dir;
  // Kept so that the last check can show that the input file was not touched.
  const std::string input_bytes = testsupport::read_bytes(input);
  auto original = fileops::DicomDataset::read(input);
  DcmDataset& before = *original.dcm().getDataset();
  const Originals originals = identifying_originals(before);
  const bool has_pixels = before.tagExists(DCM_PixelData);
  // Taken before the engine runs; it stays empty for files without pixel data, whose comparison is
  // skipped below.
  const auto pixels = has_pixels ? original.pixel_data_bytes() : std::vector<std::uint8_t>{};
  const std::string old_name = text_at(before, DCM_PatientName);

  auto copy = deidtest::deidentify_file(deidtest::fixed_engine(), input, dir / "out.dcm");
  DcmDataset& after = *copy.dcm().getDataset();

  deidtest::visit_elements(after, [&originals](DcmElement& element) {
    const DcmTagKey tag = element.getTag();
    SCOPED_TRACE(tag.toString().c_str());
    // DICOM reserves odd group numbers for private attributes, so the lowest bit is enough to
    // tell.
    EXPECT_EQ(tag.getGroup() & 1, 0) << "private";
    // Curve data uses the repeating groups 0x5000 to 0x50FF. The mask drops the low byte, so
    // 0x5002 is caught as well.
    EXPECT_NE(tag.getGroup() & 0xFF00, 0x5000) << "curve";
    EXPECT_FALSE(removed_by_table(tag, element.ident())) << DcmTag(tag).getTagName();
    if (element.ident() == EVR_PN || (element.ident() == EVR_UI && !names_a_class(tag))) {
      for (const auto& value : split(text_of(element)))
        EXPECT_EQ(originals.names_and_uids.count(without_padding(value)), 0u) << value;
    }
    // The check above catches known old UIDs; this one also limits what may stand in their place:
    // nothing, a UID under 2.25, or a registered one.
    if (element.ident() == EVR_UI && !names_a_class(tag)) {
      for (const auto& uid : split(text_of(element)))
        EXPECT_TRUE(uid.empty() || uid.rfind("2.25.", 0) == 0 || deid::is_standard_uid(uid)) << uid;
    }
  });
  // The raw bytes also cover places that the element walk may not show, such as the file meta
  // header.
  const std::string output_bytes = testsupport::read_bytes(dir / "out.dcm");
  for (const auto& text : originals.patient_texts) EXPECT_EQ(output_bytes.find(text), std::string::npos) << text;
  // A file with an empty or absent patient name has no old name to differ from; "<missing>" is how
  // text_at reports an absent element.
  if (!old_name.empty() && old_name != "<missing>") {
    EXPECT_NE(text_at(after, DCM_PatientName), old_name);
  }
  EXPECT_EQ(text_at(after, DCM_PatientIdentityRemoved), "YES");
  // Also for a data set that named no instance: it gets a derived one.
  const std::string instance = text_at(after, DCM_SOPInstanceUID);
  EXPECT_EQ(instance.rfind("2.25.", 0), 0u) << instance;
  // The file meta header repeats the instance UID, and the two must agree for the file to be
  // consistent.
  EXPECT_EQ(text_at(*copy.dcm().getMetaInfo(), DCM_MediaStorageSOPInstanceUID), instance);
  // A second pass of the same engine writes the same bytes, even for a data
  // set that names no instance of its own.
  deidtest::deidentify_file(deidtest::fixed_engine(), input, dir / "again.dcm");
  EXPECT_EQ(testsupport::read_bytes(dir / "again.dcm"), testsupport::read_bytes(dir / "out.dcm"));
  if (has_pixels) {
    EXPECT_EQ(copy.pixel_data_bytes(), pixels);
  }
  EXPECT_EQ(testsupport::read_bytes(input), input_bytes) << "the input stays as it was";
}

// GoogleTest accepts no hyphens or dots in parameter names, so JPEG-lossy.dcm becomes JPEG_lossy.
// Names must also be unique, so two listed files may not differ only in such characters or in
// their directory.
std::string test_name(const testing::TestParamInfo<std::filesystem::path>& info) {
  std::string name = info.param.stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Pydicom, RealWorldFile, testing::ValuesIn(real_world_files()), test_name);

TEST(RealWorldStructure, StructureSetKeepsItsReferencesConsistent) {
  // Every ReferencedSOPInstanceUID and frame of reference of the structure
  // set maps to the new UID that the referenced original gets from the same engine.
  testsupport::TempDir dir;
  const auto engine = deidtest::fixed_engine();
  auto original = fileops::DicomDataset::read(testsupport::pydicom_file("rtstruct.dcm"));
  auto copy = deidtest::deidentify_file(engine, testsupport::pydicom_file("rtstruct.dcm"), dir / "out.dcm");
  std::vector<std::string> old_refs, new_refs;
  const DcmTagKey reference_tags[] = {DCM_ReferencedSOPInstanceUID, DCM_ReferencedFrameOfReferenceUID,
                                      DCM_FrameOfReferenceUID, DCM_SeriesInstanceUID, DCM_StudyInstanceUID};
  // Collects values in visiting order, so index i means the same element in both lists as long as
  // the copy keeps all of these elements.
  auto collect = [&](DcmDataset& ds, std::vector<std::string>& out) {
    deidtest::visit_elements(ds, [&](DcmElement& element) {
      for (const auto& tag : reference_tags)
        if (element.getTag() == tag) out.push_back(text_of(element));
    });
  };
  collect(*original.dcm().getDataset(), old_refs);
  collect(*copy.dcm().getDataset(), new_refs);
  // The loops below pair the lists by index, so unequal lengths must stop the test here.
  ASSERT_EQ(old_refs.size(), new_refs.size());
  // Guards against an empty pass: with hardly any references the comparison would prove nothing.
  ASSERT_GT(old_refs.size(), 3u);
  // Compares the pattern of equality, not the values. Originals A, B, A may become X, Y, X, but X,
  // X, X would merge two objects and X, Y, Z would break a link.
  for (std::size_t i = 0; i < old_refs.size(); ++i)
    for (std::size_t j = 0; j < old_refs.size(); ++j)
      EXPECT_EQ(old_refs[i] == old_refs[j], new_refs[i] == new_refs[j]) << old_refs[i] << " / " << old_refs[j];
}

TEST(RealWorldStructure, ReportContentKeepsNoFreeTextOrNames) {
  // The content tree of a report gets dummy values: its texts and names, which
  // the table does not list one by one, must not survive.
  for (const char* name : {"test-SR.dcm", "reportsi.dcm"}) {
    SCOPED_TRACE(name);
    testsupport::TempDir dir;
    auto original = fileops::DicomDataset::read(testsupport::pydicom_file(name));
    std::set<std::string> texts;
    deidtest::visit_elements(*original.dcm().getDataset(), [&texts](DcmElement& element) {
      const DcmTagKey tag = element.getTag();
      if (tag != DCM_TextValue && tag != DCM_PersonName) return;
      // Very short texts could occur in the output by accident, so only values of four or more
      // characters are searched for.
      for (const auto& value : split(text_of(element)))
        if (without_padding(value).size() >= 4) texts.insert(without_padding(value));
    });
    // Without any collected text the search below would pass without testing anything.
    ASSERT_FALSE(texts.empty());
    auto copy = deidtest::deidentify_file(deidtest::fixed_engine(), testsupport::pydicom_file(name), dir / "out.dcm");
    const std::string output_bytes = testsupport::read_bytes(dir / "out.dcm");
    for (const auto& text : texts) EXPECT_EQ(output_bytes.find(text), std::string::npos) << text;
    DcmSequenceOfItems* content = nullptr;
    ASSERT_TRUE(copy.dcm().getDataset()->findAndGetSequence(DCM_ContentSequence, content).good());
    EXPECT_GT(content->card(), 0u) << "the tree itself stays";
  }
}

}  // namespace
