/*
 * Checks the file digests and the pixel digests against fixed values and against the b3sum and
 * md5sum commands, which must be installed. File hashing covers content around chunk boundaries,
 * unknown hasher names, missing files and folders. Image hashing covers the text that pixels are
 * turned into and what happens when a file is not DICOM or has no pixels.
 */
#include "fileops/hashing.h"
#include "fileops/dicom_dataset.h"

#include "tests/support/log_capture.h"
#include "tests/support/synthetic_dicom.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdatset.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr const char* kBlake3Empty = "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262";
constexpr const char* kMd5Empty = "d41d8cd98f00b204e9800998ecf8427e";

// The first word that a command prints (b3sum and md5sum print "digest  file").
std::string first_word_of(const std::string& command) {
  // A command that cannot start or prints nothing gives an empty string, which equals no digest,
  // so the comparison fails and is not passed by accident.
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::array<char, 256> buffer{};
  std::string out;
  while (fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
  pclose(pipe);
  return out.substr(0, out.find(' '));
}

// The bytes repeat every 251 positions, which does not divide 8192. The first chunk therefore
// starts with 7 and the second with 198, so a chunk that is skipped, repeated or swapped changes
// the digest.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + 7) % 251);
  return bytes;
}

TEST(FileHash, EmptyFileGivesTheDigestOfNothing) {
  TempDir dir;
  testsupport::write_bytes(dir / "empty", "");
  EXPECT_EQ(fileops::get_file_hash(dir / "empty"), kBlake3Empty);
  EXPECT_EQ(fileops::get_file_hash(dir / "empty", "md5"), kMd5Empty);
}

TEST(FileHash, ChunkBoundariesGiveTheSameDigestAsTheWholeContent) {
  TempDir dir;
  // One byte below, at and above 8192, then exact multiples and one byte more. An exact multiple
  // leaves no partial chunk at the end, and one byte more leaves the shortest.
  for (std::size_t size : {std::size_t{1}, std::size_t{8191}, std::size_t{8192}, std::size_t{8193},
                           std::size_t{3 * 8192}, std::size_t{3 * 8192 + 1}, std::size_t{8 * 8192},
                           std::size_t{8 * 8192 + 1}, std::size_t{16 * 8192}, std::size_t{100000}}) {
    SCOPED_TRACE(size);
    const fs::path file = dir / ("f" + std::to_string(size));
    const std::string bytes = pattern(size);
    testsupport::write_bytes(file, bytes);
    EXPECT_EQ(fileops::get_file_hash(file),
              fileops::blake3_hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(fileops::get_file_hash(file), first_word_of("b3sum '" + file.string() + "'"));
    EXPECT_EQ(fileops::get_file_hash(file, "md5"), first_word_of("md5sum '" + file.string() + "'"));
  }
}

// The file does not exist, so getting invalid_argument and not a file system error proves that the
// name is checked first. Names match exactly: no change of case and no trimming.
TEST(FileHash, UnknownHasherIsRejectedBeforeTheFileIsOpened) {
  TempDir dir;
  for (const std::string name : {"BLAKE3", "MD5", "", "sha1", "blake3 "}) {
    SCOPED_TRACE(name);
    try {
      fileops::get_file_hash(dir / "does-not-exist", name);
      FAIL() << "accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), name + " is not a valid hasher");
    }
  }
}

TEST(FileHash, MissingFileIsTheFileSystemsNotFoundError) {
  TempDir dir;
  for (const char* hasher : {"blake3", "md5"}) {
    try {
      fileops::get_file_hash(dir / "missing.dcm", hasher);
      FAIL() << "no error";
    } catch (const fs::filesystem_error& error) {
      EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
      EXPECT_EQ(error.path1(), dir / "missing.dcm");
    }
  }
}

// On Linux a folder can be opened for reading and only the read fails. Checking the open alone
// would yield the digest of an empty file.
TEST(FileHash, FolderIsAReadErrorNotTheDigestOfNothing) {
  // A folder named like a DICOM file must not pass for an empty file: the
  // watch folder deletes files whose hash equals an earlier one's.
  TempDir dir;
  fs::create_directory(dir / "IMG_000.dcm");
  for (const char* hasher : {"blake3", "md5"}) {
    SCOPED_TRACE(hasher);
    try {
      fileops::get_file_hash(dir / "IMG_000.dcm", hasher);
      FAIL() << "no error";
    } catch (const fs::filesystem_error& error) {
      EXPECT_EQ(error.path1(), dir / "IMG_000.dcm");
    }
  }
}

// The hash covers decimal values joined by commas, with no space and no mark at the end of a row,
// not the raw bytes.
TEST(ImageHash, PixelTextOfATinyImage) {
  TempDir dir;
  testsupport::SyntheticImage image;
  image.rows = image.columns = 2;
  image.pixel_seed = 1;  // rows 1,2 and 3,4
  testsupport::write_synthetic_dicom(dir / "tiny.dcm", image);
  // md5("1,2,3,4")
  const auto [digest, is_dicom] = fileops::get_image_hash(dir / "tiny.dcm");
  EXPECT_EQ(digest, "f8ef5bbac13edd1c0251d9200be10bf6");
  EXPECT_TRUE(is_dicom);
  EXPECT_EQ(fileops::get_dicom_pixel_md5_hash(dir / "tiny.dcm"), digest);
}

TEST(ImageHash, SignedPixelsAreHashedWithTheirSign) {
  TempDir dir;
  testsupport::SyntheticImage image;
  image.rows = 1;
  image.columns = 2;
  // PixelRepresentation 1 makes the samples signed. Read as unsigned, the same bytes would give
  // "65535,5" and another digest. The two values match the one row of two columns set above.
  image.customize = [](DcmDataset& ds) {
    ds.putAndInsertUint16(DCM_PixelRepresentation, 1);
    const Uint16 pixels[] = {0xFFFF, 0x0005};  // -1, 5
    ds.putAndInsertUint16Array(DCM_PixelData, pixels, 2);
  };
  testsupport::write_synthetic_dicom(dir / "signed.dcm", image);
  // md5("-1,5")
  EXPECT_EQ(fileops::get_dicom_pixel_md5_hash(dir / "signed.dcm"), "5cc2700477db98ce9ea48bc8574ac80b");
}

// For such a file get_image_hash() returns a fixed text with false, so callers must look at the
// flag before using the text as a digest. get_dicom_pixel_md5_hash() falls back to the MD5 of the
// file's bytes instead.
TEST(ImageHash, FileThatIsNotDicom) {
  TempDir dir;
  testsupport::write_bytes(dir / "notes.txt", "not an image\n");
  EXPECT_EQ(fileops::get_image_hash(dir / "notes.txt"), std::make_pair(std::string("12345ABCD"), false));

  // Created after the first call, so the single record expected below belongs to the fallback.
  testsupport::LogCapture log;
  EXPECT_EQ(fileops::get_dicom_pixel_md5_hash(dir / "notes.txt"),
            fileops::get_file_hash(dir / "notes.txt", "md5"));
  const auto records = log.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "Invalid dicom: " + (dir / "notes.txt").string());
}

// The fallback is for files that are not DICOM. A readable image without pixels and a missing file
// must throw, or they would get a digest that does not describe an image.
TEST(ImageHash, OtherErrorsReachTheCaller) {
  TempDir dir;
  testsupport::SyntheticImage image;
  image.with_pixel_data = false;
  testsupport::write_synthetic_dicom(dir / "nopixels.dcm", image);
  EXPECT_THROW(fileops::get_image_hash(dir / "nopixels.dcm"), std::runtime_error);
  EXPECT_THROW(fileops::get_dicom_pixel_md5_hash(dir / "nopixels.dcm"), std::runtime_error);
  EXPECT_THROW(fileops::get_image_hash(dir / "missing.dcm"), fileops::FileNotFoundError);
  EXPECT_THROW(fileops::get_dicom_pixel_md5_hash(dir / "missing.dcm"), fileops::FileNotFoundError);
}

}  // namespace
