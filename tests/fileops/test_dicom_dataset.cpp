/*
 * Checks DicomDataset from reading through element access to saving, on sample files, cut-down
 * copies and synthetic images written to a temporary folder. Read failures must arrive as a
 * DicomReadError whose subclass tells a missing file, a file that is not DICOM and a damaged one
 * apart. Two tests run the same input through plain DCMTK calls and take that result as the
 * reference, so the reader is held to DCMTK's bytes and error text. Saved copies are read back and
 * compared with their source. Each test that writes has its own TempDir, so no state passes
 * between tests.
 */
#include "fileops/dicom_dataset.h"

#include "deid/engine.h"
#include "tests/support/synthetic_dicom.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <gtest/gtest.h>

#include <functional>

using fileops::DicomDataset;
using testsupport::pydicom_file;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

enum class Kind { not_found, not_dicom, damaged };

// One row of the failure table. The input is made by a callback because the table is built before
// the temporary folder exists; the folder is passed in when the row runs.
struct ReadErrorCase {
  std::string name;
  std::function<fs::path(const TempDir&)> make;
  Kind kind;
};

// Catches the common base class first and only then tests the subclass with dynamic_cast, so a
// wrong kind is reported with its message. An exception outside DicomReadError is not caught here
// and fails the calling test.
void expect_kind(const fs::path& file, Kind kind) {
  try {
    DicomDataset::read(file);
    // FAIL returns from this helper only, so the caller's loop still goes on to its next case.
    FAIL() << "read succeeded: " << file;
  } catch (const fileops::DicomReadError& error) {
    EXPECT_EQ(error.file(), file);
    EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    switch (kind) {
      case Kind::not_found:
        EXPECT_NE(dynamic_cast<const fileops::FileNotFoundError*>(&error), nullptr) << error.what();
        break;
      case Kind::not_dicom:
        EXPECT_NE(dynamic_cast<const fileops::NotDicomError*>(&error), nullptr) << error.what();
        break;
      case Kind::damaged:
        EXPECT_NE(dynamic_cast<const fileops::DamagedDicomError*>(&error), nullptr) << error.what();
        break;
    }
  }
}

fs::path write(const TempDir& dir, const std::string& name, const std::string& bytes) {
  testsupport::write_bytes(dir / name, bytes);
  return dir / name;
}

// Keeps the first `keep` bytes of a valid CT file. substr clamps the length, so a value beyond the
// file's size would give a complete, readable copy instead of a damaged one.
fs::path truncated_copy(const TempDir& dir, const std::string& name, std::size_t keep) {
  const std::string bytes = testsupport::read_bytes(pydicom_file("CT_small.dcm"));
  return write(dir, name, bytes.substr(0, keep));
}

TEST(DicomDatasetRead, EachFailureHasItsOwnKindAndNamesTheFile) {
  const std::vector<ReadErrorCase> cases = {
      {"missing", [](const TempDir& d) { return d / "nothing.dcm"; }, Kind::not_found},
      {"empty path", [](const TempDir&) { return fs::path(); }, Kind::not_found},
      {"empty file", [](const TempDir& d) { return write(d, "empty.dcm", ""); }, Kind::not_dicom},
      {"text file",
       [](const TempDir& d) { return write(d, "notes.dcm", "Patient list\nDoe, John\n"); },
       Kind::not_dicom},
      {"png",
       [](const TempDir& d) {
         // The length is given because the data holds NUL bytes: 8 signature bytes, 4 length bytes
         // and the 4 letters IHDR make 16. Built from the bare literal, the string would end at
         // the first NUL, after 8 bytes.
         return write(d, "image.dcm", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
       },
       Kind::not_dicom},
      {"folder",
       [](const TempDir& d) { fs::create_directory(d / "a.dcm"); return d / "a.dcm"; },
       Kind::not_dicom},
      {"preamble only",
       [](const TempDir& d) { return write(d, "short.dcm", std::string(128, '\0') + "DICM"); },
       Kind::damaged},
      {"cut inside the meta header", [](const TempDir& d) { return truncated_copy(d, "cut1.dcm", 150); },
       Kind::damaged},
      {"cut inside the pixel data",
       [](const TempDir& d) { return truncated_copy(d, "cut2.dcm", 20000); }, Kind::damaged},
      {"MR_truncated.dcm", [](const TempDir&) { return pydicom_file("MR_truncated.dcm"); },
       Kind::damaged},
      {"rtplan_truncated.dcm", [](const TempDir&) { return pydicom_file("rtplan_truncated.dcm"); },
       Kind::damaged},
  };
  // All rows share this folder, which is why each row that creates something uses a name of its
  // own.
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_kind(c.make(dir), c.kind);
  }
}

TEST(DicomDatasetRead, ReadsFilesWithAndWithoutMetaHeaderInEveryByteOrder) {
  for (const char* name : {"CT_small.dcm", "MR_small_implicit.dcm", "MR_small_bigendian.dcm",
                           "image_dfl.dcm", "ExplVR_BigEndNoMeta.dcm", "ExplVR_LitEndNoMeta.dcm",
                           "no_meta_group_length.dcm", "JPEG-lossy.dcm", "MR_small_RLE.dcm"}) {
    SCOPED_TRACE(name);
    EXPECT_NO_THROW(DicomDataset::read(pydicom_file(name)));
  }
}

// DCMTK's own whole-file read: the file parsed with lazily read big values,
// then every value loaded.
OFCondition dcmtk_whole_file_read(const fs::path& file, DcmFileFormat& format) {
  OFCondition status = format.loadFile(file.string().c_str());
  if (status.good()) status = format.loadAllDataIntoMemory();
  return status;
}

// With two bytes per pixel the value is 256 * 256 * 2 = 131072 bytes, so a plain loadFile leaves
// it on disk and a reader that forgets to load it is noticed.
fs::path big_synthetic_file(const TempDir& dir) {
  testsupport::SyntheticImage image;
  image.rows = image.columns = 256;  // PixelData far beyond DCMTK's lazy-load limit
  testsupport::write_synthetic_dicom(dir / "big.dcm", image);
  return dir / "big.dcm";
}

// De-identified with a fixed secret, so that both copies must be equal byte
// for byte (the writer would otherwise invent an instance UID for a data set
// that has none).
TEST(DicomDatasetRead, DeidentifiedCopyIsTheSameAsFromDcmtksOwnWholeFileRead) {
  // One engine treats both copies, so the key bytes and the second argument are the same for each
  // and a difference can only come from how the file was read or saved.
  const deid::Engine engine(std::array<std::uint8_t, 32>{7, 1, 2, 3}, -400);
  TempDir dir;
  std::vector<fs::path> files = {big_synthetic_file(dir)};
  for (const char* name : {"CT_small.dcm", "MR_small_implicit.dcm", "MR_small_bigendian.dcm",
                           "image_dfl.dcm", "ExplVR_BigEndNoMeta.dcm", "no_meta_group_length.dcm",
                           "JPEG2000.dcm", "SC_rgb_rle_2frame.dcm", "rtplan.dcm", "UN_sequence.dcm",
                           "nested_priv_SQ.dcm", "meta_missing_tsyntax.dcm"})
    files.push_back(pydicom_file(name));
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    // A new object for each file, because deidentify changes the data set in place.
    DcmFileFormat reference;
    ASSERT_TRUE(dcmtk_whole_file_read(file, reference).good());
    engine.deidentify(reference);
    // Both names are used again for every file; each save replaces the previous result before the
    // two are compared.
    const fs::path expected = dir / "expected.dcm", actual = dir / "actual.dcm";
    // Saving in the transfer syntax the file was read in avoids a conversion, which would make the
    // reference differ for reasons unrelated to reading.
    ASSERT_TRUE(reference.saveFile(expected.string().c_str(),
                                   reference.getDataset()->getOriginalXfer()).good());
    // Read from the source file again, not from the reference, which has already been
    // de-identified.
    DicomDataset dataset = DicomDataset::read(file);
    engine.deidentify(dataset.dcm());
    dataset.save(actual);
    EXPECT_EQ(testsupport::read_bytes(actual), testsupport::read_bytes(expected));
  }
}

TEST(DicomDatasetRead, DamagedFilesFailWithDcmtksOwnReason) {
  // Has to come before the list, whose first entries write their files while the list is being
  // built.
  TempDir dir;
  const std::vector<fs::path> files = {
      write(dir, "short.dcm", std::string(128, '\0') + "DICM"),
      truncated_copy(dir, "cut1.dcm", 150),
      truncated_copy(dir, "cut2.dcm", 20000),
      pydicom_file("MR_truncated.dcm"),
      pydicom_file("rtplan_truncated.dcm"),
  };
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    DcmFileFormat reference;
    const OFCondition reason = dcmtk_whole_file_read(file, reference);
    // Makes sure DCMTK itself rejects the input; otherwise the text of a successful condition
    // would be taken as the expected reason.
    ASSERT_TRUE(reason.bad());
    try {
      DicomDataset::read(file);
      // Unlike FAIL, this records the failure without leaving the test, so the remaining files are
      // still checked.
      ADD_FAILURE() << "read succeeded";
    } catch (const fileops::DamagedDicomError& error) {
      EXPECT_EQ(std::string(error.what()),
                "Damaged DICOM file \"" + file.string() + "\": " + reason.text());
    }
  }
}

#ifdef __linux__
// Counts this process's descriptors that point at the file by resolving the links in
// /proc/self/fd. The file must still exist, since canonical throws for a missing path.
int descriptors_open_on(const fs::path& file) {
  int count = 0;
  // The links hold resolved absolute paths, so a temporary folder reached through a symbolic link
  // would never match without this.
  const auto target = fs::canonical(file);
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    // A descriptor may be gone by the time its link is read. With an error code the call returns
    // an empty path, which does not match, instead of throwing.
    std::error_code ec;
    if (fs::read_symlink(fd.path(), ec) == target) ++count;
  }
  return count;
}

// Two checks, as each covers what the other misses: an open descriptor could still read a deleted
// file, and a late load that reopens the file by its path holds no descriptor in between.
TEST(DicomDatasetRead, HoldsNoFileOpenAndKeepsPixelDataAfterTheFileIsGone) {
  TempDir dir;
  const fs::path file = big_synthetic_file(dir);
  const DicomDataset dataset = DicomDataset::read(file);
  EXPECT_EQ(descriptors_open_on(file), 0);
  fs::remove(file);
  EXPECT_EQ(dataset.pixel_data_bytes().size(), 256u * 256u * 2u);
}
#endif

// `set` changes the synthetic data set before it is written, and `expected` is the exact text
// value() must return after the file is read back.
struct ValueCase {
  std::string keyword;
  std::function<void(DcmDataset&)> set;
  std::string expected;
};

// InstanceNumber is trimmed and zero-padded to a width of three in which the sign counts: " 42 "
// gives "042", "-5" gives "-05", and "1234" stays as it is. The other elements remain text:
// "-12.50 " loses its padding but keeps its last zero, and a multi-valued ImageType comes back
// whole with its backslash.
TEST(DicomDatasetValue, ReadsElementsAsTheDetailRecordNeedsThem) {
  const std::vector<ValueCase> cases = {
      {"InstanceNumber", [](DcmDataset& d) { d.putAndInsertString(DCM_InstanceNumber, "7"); }, "007"},
      {"InstanceNumber", [](DcmDataset& d) { d.putAndInsertString(DCM_InstanceNumber, "-5"); }, "-05"},
      {"InstanceNumber", [](DcmDataset& d) { d.putAndInsertString(DCM_InstanceNumber, "1234"); }, "1234"},
      {"InstanceNumber", [](DcmDataset& d) { d.putAndInsertString(DCM_InstanceNumber, " 42 "); }, "042"},
      {"SliceLocation", [](DcmDataset& d) { d.putAndInsertString(DCM_SliceLocation, "-12.50 "); }, "-12.50"},
      {"SliceLocation", [](DcmDataset& d) { d.putAndInsertString(DCM_SliceLocation, "3"); }, "3"},
      {"PatientName", [](DcmDataset& d) { d.putAndInsertString(DCM_PatientName, "Doe^Jane^^Dr"); }, "Doe^Jane^^Dr"},
      {"SeriesDescription", [](DcmDataset& d) { d.putAndInsertString(DCM_SeriesDescription, "AX T2"); }, "AX T2"},
      {"ImageType", [](DcmDataset& d) { d.putAndInsertString(DCM_ImageType, "ORIGINAL\\PRIMARY"); }, "ORIGINAL\\PRIMARY"},
      {"SeriesInstanceUID", [](DcmDataset&) {}, "1.2.826.0.1.3680043.9.7777.1.1"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword + " -> " + c.expected);
    testsupport::SyntheticImage image;
    image.customize = c.set;
    testsupport::write_synthetic_dicom(dir / "v.dcm", image);
    EXPECT_EQ(DicomDataset::read(dir / "v.dcm").value(c.keyword), c.expected);
  }
}

TEST(DicomDatasetValue, MissingOrUnknownElementsFailWithTheirOwnError) {
  TempDir dir;
  testsupport::SyntheticImage image;
  // Leaves the element out of the file, so a known keyword without an element is tested beside an
  // unknown keyword and an empty one. value() must throw for all three, while has() answers false
  // without throwing.
  image.series_description.reset();
  testsupport::write_synthetic_dicom(dir / "v.dcm", image);
  const auto dataset = DicomDataset::read(dir / "v.dcm");
  for (const char* keyword : {"SeriesDescription", "NoSuchKeyword", ""}) {
    SCOPED_TRACE(keyword);
    EXPECT_THROW(dataset.value(keyword), fileops::ElementNotFoundError);
    EXPECT_FALSE(dataset.has(keyword));
  }
  // Guards against a has() that answers false for everything.
  EXPECT_TRUE(dataset.has("PatientName"));
}

// The names are compared byte for byte, so this source must stay in UTF-8. Look-alike characters
// matter: chrX1.dcm expects 東 and chrX2.dcm 东, and the half-width kana of chrH32.dcm must not be
// widened.
TEST(DicomDatasetValue, TextsInOtherCharacterSetsReadAsUtf8) {
  const fs::path folder = PYDICOM_CHARSET_FILES;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"chrRuss.dcm", "Люкceмбypг"},
      {"chrGerm.dcm", "Äneas^Rüdiger"},
      {"chrFren.dcm", "Buc^Jérôme"},
      {"chrGreek.dcm", "Διονυσιος"},
      {"chrHbrw.dcm", "שרון^דבורה"},
      {"chrArab.dcm", "قباني^لنزار"},
      {"chrX1.dcm", "Wang^XiaoDong=王^小東"},
      {"chrJapMulti.dcm", "やまだ^たろう"},
      {"chrH31.dcm", "Yamada^Tarou=山田^太郎=やまだ^たろう"},
      {"chrH32.dcm", "ﾔﾏﾀﾞ^ﾀﾛｳ=山田^太郎=やまだ^たろう"},
      {"chrI2.dcm", "Hong^Gildong=洪^吉洞=홍^길동"},
      {"chrKoreanMulti.dcm", "김희중"},
      {"chrX2.dcm", "Wang^XiaoDong=王^小东"},
  };
  for (const auto& [file, name] : cases) {
    SCOPED_TRACE(file);
    EXPECT_EQ(DicomDataset::read(folder / file).value("PatientName"), name);
  }
  // Plain ASCII text in a file that also uses other character sets must come through unchanged.
  EXPECT_EQ(DicomDataset::read(folder / "chrJapMulti.dcm").value("StudyDescription"), "Chest");
}

TEST(DicomDatasetSave, KeepsTransferSyntaxElementsAndPixelBytes) {
  TempDir dir;
  for (const char* name : {"CT_small.dcm", "MR_small_implicit.dcm", "MR_small_bigendian.dcm",
                           "image_dfl.dcm", "JPEG-lossy.dcm", "MR_small_jpeg_ls_lossless.dcm",
                           "MR_small_RLE.dcm", "ExplVR_BigEnd.dcm", "SC_rgb_rle_2frame.dcm"}) {
    SCOPED_TRACE(name);
    const auto original = DicomDataset::read(pydicom_file(name));
    const fs::path copy = dir / (std::string("copy_") + name);
    original.save(copy);
    const auto again = DicomDataset::read(copy);
    // getDataset is not a const member in DCMTK, hence the casts; the syntax is only read, nothing
    // is modified.
    EXPECT_EQ(const_cast<DcmFileFormat&>(again.dcm()).getDataset()->getOriginalXfer(),
              const_cast<DcmFileFormat&>(original.dcm()).getDataset()->getOriginalXfer());
    EXPECT_EQ(again.pixel_data_bytes(), original.pixel_data_bytes());
    for (const char* keyword : {"PatientName", "SOPInstanceUID", "SeriesInstanceUID", "Rows"}) {
      // value() throws for a missing element, so keywords the original lacks are skipped. One that
      // only the copy lacks still fails the test, through that exception.
      if (original.has(keyword)) {
        EXPECT_EQ(again.value(keyword), original.value(keyword)) << keyword;
      }
    }
  }
}

TEST(DicomDatasetSave, FailureLeavesNoFileAndSaysWhere) {
  TempDir dir;
  const auto dataset = DicomDataset::read(pydicom_file("CT_small.dcm"));
  // The parent folder does not exist, so save must report an error rather than create the folder.
  const fs::path target = dir / "no_such_folder" / "IMG_000.dcm";
  try {
    dataset.save(target);
    FAIL() << "save succeeded";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(target.string()), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
