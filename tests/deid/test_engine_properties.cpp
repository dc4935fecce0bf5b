// Properties of the engine across files and engines: referential integrity,
// determinism, unlinkability, date intervals, pixel data, the meta header,
// private data and character sets.
#include "deid/date_shift.h"
#include "tests/deid/deid_test_support.h"
#include "tests/support/synthetic_dicom.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using deidtest::text_at;
using testsupport::SyntheticImage;
using testsupport::TempDir;

// The reference points into the file object that d owns, so it stays valid only while d is alive.
// Callers keep the DicomDataset in a named variable for that reason.
DcmDataset& dataset_of(fileops::DicomDataset& d) { return *d.dcm().getDataset(); }

// Both the SOP Instance UID of an image and the reference to it from the next image come from
// here, so the two match by construction: sop_uid_of(2) ends in ".1.1.2".
std::string sop_uid_of(int instance) { return "1.2.826.0.1.3680043.9.7777.1.1." + std::to_string(instance); }

// One series of `count` images; each image refers to the one before it.
std::vector<std::filesystem::path> write_series(const TempDir& dir, int count) {
  std::vector<std::filesystem::path> files;
  for (int i = 1; i <= count; ++i) {
    SyntheticImage image;
    image.instance_number = i;
    image.sop_uid = sop_uid_of(i);
    // A different seed for each image keeps the pixel data apart as well, not just the instance
    // number and UID.
    image.pixel_seed = static_cast<std::uint16_t>(i);
    // The first image has no predecessor and so carries no reference. The referential integrity
    // test relies on this by starting its reference check at the second output.
    if (i > 1) {
      // The callback takes i by value, so the UID it writes depends on nothing outside it. For i =
      // 3 it refers to the image whose UID ends in ".1.1.2".
      image.customize = [i](DcmDataset& ds) {
        DcmItem* item = nullptr;
        // Item 0 is created together with its sequence when missing. The data set keeps ownership,
        // and item is only a pointer into it.
        ds.findOrCreateSequenceItem(DCM_ReferencedImageSequence, item, 0);
        item->putAndInsertString(DCM_ReferencedSOPClassUID, UID_CTImageStorage);
        item->putAndInsertString(DCM_ReferencedSOPInstanceUID, sop_uid_of(i - 1).c_str());
      };
    }
    files.push_back(dir / ("in" + std::to_string(i) + ".dcm"));
    testsupport::write_synthetic_dicom(files.back(), image);
  }
  return files;
}

// Collecting each attribute in a set turns consistency into a count: one entry means that the
// three outputs agree, three entries mean that each has its own value.
TEST(ReferentialIntegrity, ASeriesKeepsOneStudyOneSeriesAndItsReferences) {
  TempDir dir;
  const auto inputs = write_series(dir, 3);
  // One engine handles the whole series, since agreement between files is what is being tested.
  // Engines with different secrets would give unrelated values.
  const auto engine = deidtest::fixed_engine();
  std::vector<fileops::DicomDataset> outputs;
  for (std::size_t i = 0; i < inputs.size(); ++i)
    outputs.push_back(deidtest::deidentify_file(engine, inputs[i], dir / ("out" + std::to_string(i) + ".dcm")));

  std::set<std::string> studies, series, frames, sops, names, ids;
  for (auto& out : outputs) {
    DcmDataset& ds = dataset_of(out);
    studies.insert(text_at(ds, DCM_StudyInstanceUID));
    series.insert(text_at(ds, DCM_SeriesInstanceUID));
    frames.insert(text_at(ds, DCM_FrameOfReferenceUID));
    sops.insert(text_at(ds, DCM_SOPInstanceUID));
    names.insert(text_at(ds, DCM_PatientName));
    ids.insert(text_at(ds, DCM_PatientID));
    EXPECT_EQ(text_at(ds, DCM_SOPClassUID), UID_CTImageStorage);
    // The meta header repeats the instance UID of the data set. Replacing only one of them would
    // leave a file that contradicts itself.
    EXPECT_EQ(text_at(*out.dcm().getMetaInfo(), DCM_MediaStorageSOPInstanceUID), text_at(ds, DCM_SOPInstanceUID));
  }
  EXPECT_EQ(studies.size(), 1u);
  EXPECT_EQ(series.size(), 1u);
  EXPECT_EQ(frames.size(), 1u);
  EXPECT_EQ(sops.size(), 3u);
  EXPECT_EQ(names.size(), 1u);
  EXPECT_EQ(ids.size(), 1u);
  // A single shared study UID is not enough, because an engine that left it alone would also pass
  // the count. The value must differ from the default that write_series left in place.
  EXPECT_NE(*studies.begin(), SyntheticImage{}.study_uid);
  // Study, series and frame UIDs must stay distinct from the study UID, which shows that the
  // replacement depends on the input and is not one constant for all.
  EXPECT_NE(*series.begin(), *studies.begin());
  EXPECT_NE(*frames.begin(), *studies.begin());
  // Output i must point to the new UID of output i - 1. This holds only if a UID gets the same
  // replacement as a reference in one file and as the instance UID of another.
  for (std::size_t i = 1; i < outputs.size(); ++i) {
    DcmItem* reference = nullptr;
    // This must be a fatal check: reference stays null when the item is missing, and the next
    // lines dereference it.
    ASSERT_TRUE(dataset_of(outputs[i]).findAndGetSequenceItem(DCM_ReferencedImageSequence, reference, 0).good());
    EXPECT_EQ(text_at(*reference, DCM_ReferencedSOPInstanceUID), text_at(dataset_of(outputs[i - 1]), DCM_SOPInstanceUID));
    EXPECT_EQ(text_at(*reference, DCM_ReferencedSOPClassUID), UID_CTImageStorage);
  }
}

// The same input is processed before and after a different file, so any state that leaked from one
// call to the next would show up as a byte difference.
TEST(Determinism, OneEngineWritesByteIdenticalFilesWhateverCameBetween) {
  TempDir dir;
  const auto inputs = write_series(dir, 2);
  const auto engine = deidtest::fixed_engine(9, -777);
  deidtest::deidentify_file(engine, inputs[0], dir / "first.dcm");
  deidtest::deidentify_file(engine, inputs[1], dir / "other.dcm");
  deidtest::deidentify_file(engine, inputs[0], dir / "again.dcm");
  const std::string first = testsupport::read_bytes(dir / "first.dcm");
  EXPECT_EQ(first, testsupport::read_bytes(dir / "again.dcm"));
  // An engine with the same secret and shift is the same engine.
  deidtest::deidentify_file(deidtest::fixed_engine(9, -777), inputs[0], dir / "twin.dcm");
  EXPECT_EQ(first, testsupport::read_bytes(dir / "twin.dcm"));
  // Two different inputs must give different files. Without this check, an engine that wrote the
  // same output for everything would pass the comparisons above.
  EXPECT_NE(first, testsupport::read_bytes(dir / "other.dcm"));
}

TEST(Unlinkability, FreshEnginesShareNoPseudonymOrUid) {
  TempDir dir;
  const auto inputs = write_series(dir, 1);
  // Default construction gives each engine a secret and shift of its own, unlike fixed_engine,
  // where the test chooses them.
  const deid::Engine a, b;
  auto out_a = deidtest::deidentify_file(a, inputs[0], dir / "a.dcm");
  auto out_b = deidtest::deidentify_file(b, inputs[0], dir / "b.dcm");
  // The loop covers UIDs as well as the name and ID. A single value shared by the two outputs
  // would be enough to link them to one patient or study.
  for (const DcmTagKey& tag : {DCM_StudyInstanceUID, DCM_SeriesInstanceUID, DCM_SOPInstanceUID,
                               DCM_FrameOfReferenceUID, DCM_PatientName, DCM_PatientID}) {
    EXPECT_NE(text_at(dataset_of(out_a), tag), text_at(dataset_of(out_b), tag)) << tag.toString();
  }
  // The bounds are inclusive and both negative, so dates only move into the past. The two shifts
  // are not compared with each other, because two engines may draw the same number.
  for (const deid::Engine* engine : {&a, &b}) {
    EXPECT_LE(engine->date_shift_days(), -365);
    EXPECT_GE(engine->date_shift_days(), -3652);
  }
  // Each engine moves the study date by its own shift.
  EXPECT_EQ(text_at(dataset_of(out_a), DCM_StudyDate), *deid::shift_date("20240105", a.date_shift_days()));
  EXPECT_EQ(text_at(dataset_of(out_b), DCM_StudyDate), *deid::shift_date("20240105", b.date_shift_days()));
}

// Dates are expected to keep their distances from one another, while time values come through
// unchanged. The values cover several attributes, a leap day, a date with time, a malformed date
// and a multi-valued date.
TEST(Dates, AllMoveByTheSameDaysAndTimesStay) {
  TempDir dir;
  SyntheticImage image;
  image.customize = [](DcmDataset& ds) {
    ds.putAndInsertString(DCM_SeriesDate, "20240106");
    // The leap day and the following 1 March are one day apart and must stay so. Shifted by -1234
    // days they become 20201013 and 20201014.
    ds.putAndInsertString(DCM_AcquisitionDate, "20240229");
    ds.putAndInsertString(DCM_ContentDate, "20240301");
    // Only the leading eight digits are a date. The time, the fraction and the UTC offset after
    // them must come through as they are, giving 20200821083000.5+0100.
    ds.putAndInsertString(DCM_AcquisitionDateTime, "20240107083000.5+0100");
    // A value that cannot be read as a date cannot be shifted either, so the expected result is an
    // empty element and not the original text.
    ds.putAndInsertString(DCM_InstanceCreationDate, "2024-01-08");  // not a valid DA
    // The backslash separates two values of one element. Each must be shifted on its own and the
    // separator kept.
    ds.putAndInsertString(DCM_DateOfLastCalibration, "20230101\\20230601");
    ds.putAndInsertString(DCM_SeriesTime, "101600");
    ds.putAndInsertString(DCM_AcquisitionTime, "101700.25");
  };
  testsupport::write_synthetic_dicom(dir / "in.dcm", image);
  // Most expected values come from shift_date itself, so a mistake there could cancel out. The
  // last check therefore compares with a date written out by hand: 20240105 becomes 20200819.
  const int shift = -1234;
  auto out = deidtest::deidentify_file(deidtest::fixed_engine(2, shift), dir / "in.dcm", dir / "out.dcm");
  DcmDataset& ds = dataset_of(out);
  struct Expect { DcmTagKey tag; std::string value; };
  const Expect cases[] = {
      {DCM_StudyDate, *deid::shift_date("20240105", shift)},
      {DCM_SeriesDate, *deid::shift_date("20240106", shift)},
      {DCM_AcquisitionDate, *deid::shift_date("20240229", shift)},
      {DCM_ContentDate, *deid::shift_date("20240301", shift)},
      {DCM_AcquisitionDateTime, *deid::shift_date("20240107", shift) + "083000.5+0100"},
      {DCM_InstanceCreationDate, ""},
      {DCM_DateOfLastCalibration, *deid::shift_date("20230101", shift) + "\\" + *deid::shift_date("20230601", shift)},
      {DCM_StudyTime, "101500"},
      {DCM_SeriesTime, "101600"},
      {DCM_AcquisitionTime, "101700.25"},
      {DCM_PatientBirthDate, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(text_at(ds, c.tag), c.value) << c.tag.toString();
  // The shift itself: 2024-01-05 minus 1234 days.
  EXPECT_EQ(text_at(ds, DCM_StudyDate), "20200819");
}

TEST(PixelData, NativePixelsStayByteForByte) {
  for (E_TransferSyntax syntax : {EXS_LittleEndianExplicit, EXS_LittleEndianImplicit, EXS_BigEndianExplicit}) {
    // A fresh directory for each transfer syntax keeps the files of one round from being taken for
    // those of another.
    TempDir dir;
    SyntheticImage image;
    image.transfer_syntax = syntax;
    // The two bytes of 0xFF00 differ, so a swapped word would read 0x00FF. A seed with equal bytes
    // would hide the error.
    image.pixel_seed = 0xFF00;  // byte order shows
    testsupport::write_synthetic_dicom(dir / "in.dcm", image);
    const auto before = fileops::DicomDataset::read(dir / "in.dcm").pixel_data_bytes();
    auto out = deidtest::deidentify_file(deidtest::fixed_engine(), dir / "in.dcm", dir / "out.dcm");
    // Both sides are read through pixel_data_bytes, so the comparison covers what the engine did
    // to the pixels and not a difference in how they are read.
    EXPECT_EQ(out.pixel_data_bytes(), before) << DcmXfer(syntax).getXferName();
    // The output must keep the transfer syntax of the input. Equal pixel bytes alone would not
    // show that the data set around them was written in another encoding.
    EXPECT_EQ(out.dcm().getDataset()->getOriginalXfer(), syntax);
  }
}

TEST(PrivateAndGraphics, PrivateCurveAndOverlayDataGoAtEveryDepth) {
  TempDir dir;
  SyntheticImage image;
  image.customize = [](DcmDataset& ds) {
    // Odd groups are private. The creator in element 0x0010 reserves the block 0x1000 to 0x10FF of
    // its group, which makes 0x1001 a properly declared private element.
    ds.putAndInsertString(DcmTag(0x0009, 0x0010, EVR_LO), "ACME 1.0");
    ds.putAndInsertString(DcmTag(0x0009, 0x1001, EVR_LO), "Doe John private");
    // Curve data lives in the repeating groups 0x5000 to 0x50FF, hence the test on the high byte
    // of the group further down.
    ds.putAndInsertString(DcmTag(0x5000, 0x0005, EVR_US), "1");
    const Uint16 overlay[] = {1, 2, 3, 4};
    // A plane with its data goes whole, rows and all.
    ds.putAndInsertUint16Array(DcmTag(0x6000, 0x3000, EVR_OW), overlay, 4);
    ds.putAndInsertString(DcmTag(0x6000, 0x4000, EVR_LT), "overlay comment Doe");
    ds.putAndInsertUint16(DcmTag(0x6000, 0x0010, EVR_US), 2);
    // A plane without data elements loses only its comments.
    ds.putAndInsertUint16(DcmTag(0x6002, 0x0010, EVR_US), 3);
    ds.putAndInsertString(DcmTag(0x6002, 0x4000, EVR_LT), "overlay comment Doe");
    DcmItem* item = nullptr;
    // The same kinds of data are placed inside a sequence item, because a pass over the top level
    // alone would leave them behind.
    ds.findOrCreateSequenceItem(DCM_ReferencedSeriesSequence, item, 0);
    item->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.9.7777.5");
    item->putAndInsertString(DcmTag(0x0011, 0x0010, EVR_LO), "ACME 1.0");
    item->putAndInsertString(DcmTag(0x0011, 0x1001, EVR_LO), "nested private");
    item->putAndInsertUint16Array(DcmTag(0x6004, 0x3000, EVR_OW), overlay, 4);
    item->putAndInsertUint16(DcmTag(0x6004, 0x0010, EVR_US), 2);
  };
  testsupport::write_synthetic_dicom(dir / "in.dcm", image);
  auto out = deidtest::deidentify_file(deidtest::fixed_engine(), dir / "in.dcm", dir / "out.dcm");
  DcmDataset& ds = dataset_of(out);
  deidtest::visit_elements(ds, [](DcmElement& element) {
    const DcmTagKey tag = element.getTag();
    // The lowest bit of the group number is set exactly for private groups, so this one test
    // covers any private element that the walk reaches.
    EXPECT_EQ(tag.getGroup() & 1, 0) << tag.toString();
    EXPECT_NE(tag.getGroup() & 0xFF00, 0x5000) << tag.toString();
    // The mask matches the whole range of overlay groups. The only overlay element allowed to
    // survive is the one in plane 0x6002, which had no pixel data. The nested 0x6004 rows must be
    // gone along with their data.
    if ((tag.getGroup() & 0xFF00) == 0x6000) {
      EXPECT_EQ(tag, DcmTagKey(0x6002, 0x0010)) << tag.toString();
    }
  });
  EXPECT_EQ(text_at(ds, DcmTagKey(0x6002, 0x0010)), "3");
  // Searching the raw bytes also finds text that the walk over the elements would not report, such
  // as remains in the meta header.
  EXPECT_EQ(testsupport::read_bytes(dir / "out.dcm").find("Doe"), std::string::npos);
}

TEST(Uids, StandardAndClassUidsStayOthersAreReplaced) {
  TempDir dir;
  SyntheticImage image;
  const std::string private_class = "1.2.826.0.1.3680043.9.7777.900";
  const std::string private_scheme = "1.2.826.0.1.3680043.9.7777.901";
  // The callback refers to the two local strings, which is fine because they outlive the call that
  // writes the file.
  image.customize = [&](DcmDataset& ds) {
    ds.putAndInsertString(DCM_SOPClassUID, private_class.c_str());
    DcmItem* code = nullptr;
    ds.findOrCreateSequenceItem(DCM_AnatomicRegionSequence, code, 0);
    code->putAndInsertString(DCM_CodeValue, "T-A0100");
    code->putAndInsertString(DCM_CodingSchemeDesignator, "SRT");
    code->putAndInsertString(DCM_CodingSchemeUID, private_scheme.c_str());
    // Two UIDs in one element show that each value is replaced separately. Treating the pair as
    // one string would lose the separator that is looked for below.
    ds.putAndInsertString(DCM_FailedSOPInstanceUIDList, "1.2.826.0.1.3680043.9.7777.7\\1.2.826.0.1.3680043.9.7777.8");
    // UIDs under the root 1.2.840.10008 are defined by DICOM itself and identify nobody. Replacing
    // one would only break its meaning, so it has to come through unchanged.
    ds.putAndInsertString(DCM_ReferencedFrameOfReferenceUID, "1.2.840.10008.1.4.1.1");  // a registered frame
  };
  testsupport::write_synthetic_dicom(dir / "in.dcm", image);
  auto out = deidtest::deidentify_file(deidtest::fixed_engine(), dir / "in.dcm", dir / "out.dcm");
  DcmDataset& ds = dataset_of(out);
  EXPECT_EQ(text_at(ds, DCM_SOPClassUID), private_class);
  DcmItem* code = nullptr;
  ASSERT_TRUE(ds.findAndGetSequenceItem(DCM_AnatomicRegionSequence, code, 0).good());
  EXPECT_EQ(text_at(*code, DCM_CodingSchemeUID), private_scheme);
  const std::string failed = text_at(ds, DCM_FailedSOPInstanceUIDList);
  const auto split = failed.find('\\');
  ASSERT_NE(split, std::string::npos) << failed;
  // A match of rfind at position 0 is a prefix test. The prefix 2.25. is the root for UIDs derived
  // from a UUID, which the replacements are expected to use.
  EXPECT_EQ(failed.rfind("2.25.", 0), 0u) << failed;
  EXPECT_EQ(failed.substr(split + 1).rfind("2.25.", 0), 0u) << failed;
  // Different UIDs must not collapse into one replacement, or two instances could no longer be
  // told apart.
  EXPECT_NE(failed.substr(0, split), failed.substr(split + 1));
  EXPECT_EQ(text_at(ds, DCM_ReferencedFrameOfReferenceUID), "1.2.840.10008.1.4.1.1");
  EXPECT_EQ(text_at(*out.dcm().getMetaInfo(), DCM_TransferSyntaxUID), UID_LittleEndianExplicitTransferSyntax);
}

TEST(MetaHeader, StationNamesAndPrivateInformationGo) {
  TempDir dir;
  testsupport::write_synthetic_dicom(dir / "plain.dcm");
  // The customize callback reaches only the data set, so the header attributes are added to a file
  // that was read back and then saved as the real input.
  auto file = fileops::DicomDataset::read(dir / "plain.dcm");
  DcmMetaInfo& meta = *file.dcm().getMetaInfo();
  meta.putAndInsertString(DCM_SourceApplicationEntityTitle, "ST-JUDE-CT1");
  meta.putAndInsertString(DCM_PrivateInformationCreatorUID, "1.2.826.0.1.3680043.9.7777.77");
  const Uint8 secret[] = {'D', 'o', 'e', ' '};
  meta.putAndInsertUint8Array(DCM_PrivateInformation, secret, 4);
  file.save(dir / "in.dcm");
  auto out = deidtest::deidentify_file(deidtest::fixed_engine(), dir / "in.dcm", dir / "out.dcm");
  DcmMetaInfo& out_meta = *out.dcm().getMetaInfo();
  // The text "<missing>" stands for an absent element and an empty string for one without a value,
  // so these checks demand removal and not just emptying.
  EXPECT_EQ(text_at(out_meta, DCM_SourceApplicationEntityTitle), "<missing>");
  EXPECT_EQ(text_at(out_meta, DCM_PrivateInformationCreatorUID), "<missing>");
  EXPECT_EQ(text_at(out_meta, DCM_PrivateInformation), "<missing>");
  EXPECT_EQ(text_at(out_meta, DCM_MediaStorageSOPInstanceUID), text_at(dataset_of(out), DCM_SOPInstanceUID));
}

// The output of the first engine becomes the input of the second. The identifiers must change
// again, while descriptions and pixels pass through both rounds.
TEST(Redeidentification, AnotherEngineOverACopyGivesAFreshCleanCopy) {
  TempDir dir;
  testsupport::write_synthetic_dicom(dir / "in.dcm");
  auto first = deidtest::deidentify_file(deidtest::fixed_engine(1), dir / "in.dcm", dir / "first.dcm");
  auto second = deidtest::deidentify_file(deidtest::fixed_engine(2), dir / "first.dcm", dir / "second.dcm");
  DcmDataset& a = dataset_of(first);
  DcmDataset& b = dataset_of(second);
  EXPECT_NE(text_at(a, DCM_StudyInstanceUID), text_at(b, DCM_StudyInstanceUID));
  EXPECT_EQ(text_at(b, DCM_StudyInstanceUID).rfind("2.25.", 0), 0u);
  EXPECT_NE(text_at(a, DCM_PatientName), text_at(b, DCM_PatientName));
  EXPECT_EQ(text_at(b, DCM_PatientIdentityRemoved), "YES");
  DcmSequenceOfItems* codes = nullptr;
  ASSERT_TRUE(b.findAndGetSequence(DCM_DeidentificationMethodCodeSequence, codes).good());
  // The first copy already holds two method codes. The count stays at two only if the second run
  // replaces the sequence; appending would give four.
  EXPECT_EQ(codes->card(), 2u);
  EXPECT_EQ(text_at(b, DCM_StudyDescription), "CT HEAD");
  EXPECT_EQ(text_at(b, DCM_SeriesDescription), "AXIAL 5mm");
  EXPECT_EQ(first.pixel_data_bytes(), second.pixel_data_bytes());
}

struct CharsetCase {
  const char* character_set;
  std::string patient_name;
  // False skips only the conversion to UTF-8 at the end. The checks on the pseudonym and the
  // declared character set apply to each case.
  bool convertible;  // DCMTK's iconv back end handles no ISO 2022 code extensions
};

TEST(CharacterSets, PseudonymsAreAsciiWhateverTheDeclaredSet) {
  const CharsetCase cases[] = {
      {"ISO_IR 100", "M\xfc" "ller^J\xfcrgen", true},
      {"ISO_IR 192", "M\xc3\xbcller^J\xc3\xbcrgen", true},
      {"\\ISO 2022 IR 87", "Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B", false},
      {"GB18030", "Wang^XiaoDong=\xcd\xf5^\xd0\xa1\xb6\xab", true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    SyntheticImage image;
    image.patient_name = c.patient_name;
    // The declared set goes in next to a name encoded in that set, so the engine meets real
    // non-ASCII bytes under the matching declaration.
    image.customize = [&c](DcmDataset& ds) { ds.putAndInsertString(DCM_SpecificCharacterSet, c.character_set); };
    testsupport::write_synthetic_dicom(dir / "in.dcm", image);
    auto out = deidtest::deidentify_file(deidtest::fixed_engine(), dir / "in.dcm", dir / "out.dcm");
    const std::string name = text_at(dataset_of(out), DCM_PatientName);
    EXPECT_FALSE(name.empty());
    // Both bounds are needed because the signedness of char depends on the platform. A byte such
    // as 0xFC is negative where char is signed and exceeds 0x7F where it is not.
    for (char ch : name) EXPECT_TRUE(ch > 0 && ch < 0x7F) << c.character_set << " " << name;
    EXPECT_EQ(text_at(dataset_of(out), DCM_SpecificCharacterSet), c.character_set);
    if (c.convertible) {
      // The conversion changes the data set in place, so it has to come after the checks on the
      // name and the character set.
      EXPECT_TRUE(out.dcm().getDataset()->convertToUTF8().good()) << c.character_set;
    }
  }
}

}  // namespace

namespace {

// Without an instance UID to map, the engine must make one up. It has to be the same on each run
// over the same input, yet differ between inputs.
TEST(InstanceUid, ABareDataSetWithoutOneGetsADerivedStableUid) {
  TempDir dir;
  for (const char* name : {"Doe^John", "Roe^Jane"}) {
    DcmDataset bare;
    bare.putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    bare.putAndInsertString(DCM_PatientName, name);
    // DcmDataset::saveFile writes no meta header, unlike DcmFileFormat. The name is cut to three
    // characters, giving Doe.dcm and Roe.dcm.
    ASSERT_TRUE(bare.saveFile((dir / (std::string(name, 3) + ".dcm")).c_str(), EXS_LittleEndianImplicit).good());
  }
  const auto engine = deidtest::fixed_engine();
  std::set<std::string> uids;
  for (const char* stem : {"Doe", "Roe"}) {
    const auto input = dir / (std::string(stem) + ".dcm");
    auto out = deidtest::deidentify_file(engine, input, dir / (std::string(stem) + "-1.dcm"));
    // The second run over the same input shows that the made-up UID is repeatable. A random one
    // would make the two files differ.
    deidtest::deidentify_file(engine, input, dir / (std::string(stem) + "-2.dcm"));
    const std::string uid = text_at(dataset_of(out), DCM_SOPInstanceUID);
    EXPECT_EQ(uid.rfind("2.25.", 0), 0u) << uid;
    EXPECT_EQ(text_at(*out.dcm().getMetaInfo(), DCM_MediaStorageSOPInstanceUID), uid);
    EXPECT_EQ(testsupport::read_bytes(dir / (std::string(stem) + "-1.dcm")),
              testsupport::read_bytes(dir / (std::string(stem) + "-2.dcm")));
    uids.insert(uid);
  }
  // The two data sets have the same SOP class and differ in the patient name, so a UID derived
  // from the class alone would give one entry here.
  EXPECT_EQ(uids.size(), 2u);
}

}  // namespace
