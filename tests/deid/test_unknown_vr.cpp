// Standard attributes that a writer stored with the VR "UN" are de-identified
// exactly as the same attributes with their dictionary VRs.
#include "deid/uid_mapping.h"
#include "tests/deid/deid_test_support.h"
#include "tests/support/synthetic_dicom.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcvrobow.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using deidtest::text_at;

// The value of `element` as a UN element carries it: the element written in
// Implicit VR Little Endian without its 8-byte tag and length.
std::vector<Uint8> value_as_unknown(DcmElement& element) {
  // The length counts the 8-byte header too, so a value of 8 bytes gives 16. Explicit lengths keep
  // a sequence free of its own closing delimiter, which would not belong to the value.
  const Uint32 size = element.calcElementLength(EXS_LittleEndianImplicit, EET_ExplicitLength);
  std::vector<Uint8> buffer(size);
  // The stream writes straight into the buffer, so the buffer must keep its size and outlive the
  // stream.
  DcmOutputBufferStream stream(buffer.data(), size);
  // DCMTK elements keep their write progress inside themselves; transferInit resets it and
  // transferEnd closes it, so the element can be written again later.
  element.transferInit();
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this function
  // has to return one.
  EXPECT_TRUE(element.write(stream, EXS_LittleEndianImplicit, EET_ExplicitLength, nullptr).good());
  element.transferEnd();
  // Drops four bytes of tag and four of length. For a sequence the rest is its items, with their
  // own headers.
  return std::vector<Uint8>(buffer.begin() + 8, buffer.end());
}

void store_as_unknown(DcmItem& item, const DcmTagKey& key) {
  DcmElement* element = nullptr;
  ASSERT_TRUE(item.findAndGetElement(key, element).good()) << key.toString().c_str();
  // The bytes must be copied out before the insert below, which deletes the element they come
  // from.
  const std::vector<Uint8> bytes = value_as_unknown(*element);
  // The explicit VR overrides the one the dictionary gives for this tag.
  auto* unknown = new DcmOtherByteOtherWord(DcmTag(key, DcmVR(EVR_UN)));
  ASSERT_TRUE(unknown->putUint8Array(bytes.data(), static_cast<unsigned long>(bytes.size())).good());
  // The item takes ownership of the new element, and the flag replaces the typed element of the
  // same tag.
  ASSERT_TRUE(item.insert(unknown, true).good());
}

// A referenced image at depth one, with a name and a referenced instance at depth two.
void add_references(DcmDataset& ds) {
  // Asking for item 0 creates both the sequence and its first item when they are absent.
  DcmItem* image = nullptr;
  ASSERT_TRUE(ds.findOrCreateSequenceItem(DCM_ReferencedImageSequence, image, 0).good());
  image->putAndInsertString(DCM_ReferencedSOPClassUID, "1.2.840.10008.5.1.4.1.1.2");
  image->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.826.0.1.3680043.9.7777.1.1.7");
  image->putAndInsertString(DCM_OperatorsName, "Operator^Olga");
  DcmItem* source = nullptr;
  ASSERT_TRUE(image->findOrCreateSequenceItem(DCM_SourceImageSequence, source, 0).good());
  source->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.826.0.1.3680043.9.7777.1.1.8");
  source->putAndInsertString(DCM_ContentDate, "20240102");
}

// Mixes names, an identifier, dates, UIDs and a whole sequence, so different rules meet the UN
// form. Each tag must exist at the top level of the synthetic image, or store_as_unknown fails.
const DcmTagKey kForcedToUnknown[] = {
    DCM_PatientName,     DCM_PatientID,        DCM_PatientBirthDate,         DCM_StudyInstanceUID,
    DCM_SeriesInstanceUID, DCM_FrameOfReferenceUID, DCM_StudyDate,          DCM_InstitutionName,
    DCM_ReferringPhysicianName, DCM_ReferencedImageSequence};

// The dump shows tag, VR and value of each element, so equal dumps mean that the VRs were restored
// too and not just the values.
std::string printed(DcmItem& item) {
  std::ostringstream out;
  item.print(out);
  return out.str();
}

TEST(UnknownVr, StandardAttributesStoredAsUnAreDeidentifiedAsTheirDictionaryVr) {
  testsupport::TempDir dir;
  testsupport::SyntheticImage image;
  image.customize = add_references;
  testsupport::write_synthetic_dicom(dir / "typed.dcm", image);
  // The references have to be added first, because their sequence is among the attributes then
  // turned into UN.
  image.customize = [](DcmDataset& ds) {
    add_references(ds);
    for (const auto& key : kForcedToUnknown) store_as_unknown(ds, key);
  };
  testsupport::write_synthetic_dicom(dir / "unknown.dcm", image);
  // The file really carries UN: (0020,000D) followed by "UN".
  EXPECT_NE(testsupport::read_bytes(dir / "unknown.dcm").find(std::string("\x20\x00\x0D\x00UN", 6)),
            std::string::npos);

  // Both files go through one engine, so any difference in the results comes from the VR alone.
  const auto engine = deidtest::fixed_engine();
  auto typed = deidtest::deidentify_file(engine, dir / "typed.dcm", dir / "typed_out.dcm");
  auto unknown = deidtest::deidentify_file(engine, dir / "unknown.dcm", dir / "unknown_out.dcm");
  EXPECT_EQ(printed(*unknown.dcm().getDataset()), printed(*typed.dcm().getDataset()));
  // This name sits inside the sequence, so it would survive if the UN value were copied as opaque
  // bytes.
  EXPECT_EQ(testsupport::read_bytes(dir / "unknown_out.dcm").find("Operator^Olga"), std::string::npos);
}

TEST(UnknownVr, SequenceStoredAsUnThatIsNoSequenceIsADamagedFile) {
  // Its bytes cannot be examined as items, so no copy may carry them on.
  testsupport::TempDir dir;
  testsupport::SyntheticImage image;
  image.customize = [](DcmDataset& ds) {
    // Read as an item header these bytes give tag (0201,0403) and length 0x08070605, not the item
    // tag (FFFE,E000) that a sequence must start with.
    const Uint8 junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    auto* unknown = new DcmOtherByteOtherWord(DcmTag(DCM_ReferencedImageSequence, DcmVR(EVR_UN)));
    unknown->putUint8Array(junk, sizeof junk);
    ds.insert(unknown, true);
  };
  testsupport::write_synthetic_dicom(dir / "junk.dcm", image);
  // The error has to come from reading, before any engine sees the data.
  EXPECT_THROW(fileops::DicomDataset::read(dir / "junk.dcm"), fileops::DamagedDicomError);
}

class UnknownVrRtDose : public testing::TestWithParam<const char*> {};

TEST_P(UnknownVrRtDose, KeepsItsStudyAndSeriesAndMapsItsPlanReference) {
  // These RT dose files carry every attribute of the data set, the plan
  // reference sequence included, as UN (dcmdump +uc shows what they hold).
  testsupport::TempDir dir;
  const auto input = testsupport::pydicom_file(GetParam());
  auto copy = deidtest::deidentify_file(deidtest::fixed_engine(), input, dir / "out.dcm");
  DcmDataset& ds = *copy.dcm().getDataset();
  // Must be the secret that fixed_engine works with, since the expected UIDs are derived from it
  // here.
  const deid::Secret secret = deidtest::secret_of(1);
  const struct { DcmTagKey tag; const char* original; } uids[] = {
      {DCM_StudyInstanceUID, "1.2.999.999.99.9.9999.8888"},
      {DCM_SeriesInstanceUID, "1.2.777.777.77.7.7777.7777"},
      {DCM_FrameOfReferenceUID, "2.22.222.2.222222.2.2222222222222222222222222222.2"},
  };
  for (const auto& uid : uids)
    EXPECT_EQ(text_at(ds, uid.tag), deid::derived_uid(secret, uid.original)) << uid.tag.toString().c_str();
  DcmItem* plan = nullptr;
  // Finding an item works only if the copy holds a real sequence again, not a UN value.
  ASSERT_TRUE(ds.findAndGetSequenceItem(DCM_ReferencedRTPlanSequence, plan, 0).good());
  EXPECT_EQ(text_at(*plan, DCM_ReferencedSOPInstanceUID),
            deid::derived_uid(secret, "1.2.123.456.78.9.0123.4567.89012345678901"));
  // A search of the raw bytes also finds values left behind in an element that was never
  // interpreted.
  const std::string bytes = testsupport::read_bytes(dir / "out.dcm");
  for (const char* original : {"1.2.123.456.78.9.0123.4567.89012345678901", "1.2.999.999.99.9.9999.8888",
                               "Lastname^Firstname", "id11111"})
    EXPECT_EQ(bytes.find(original), std::string::npos) << original;
}

INSTANTIATE_TEST_SUITE_P(Pydicom, UnknownVrRtDose, testing::Values("rtdose_rle.dcm", "rtdose_rle_1frame.dcm"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           const std::string name = info.param;
                           // Cuts at the first dot, since a dot is not allowed in a test name:
                           // rtdose_rle.dcm becomes rtdose_rle.
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
