// PixelData as other DICOM readers see it: the raw bytes (which the web site
// hashes) and the decoded stored values. Expected digests come from pydicom
// (hashlib.md5(ds.PixelData), and the pixel text of ds.pixel_array).
#include "fileops/dicom_dataset.h"
#include "fileops/hashing.h"
#include "tests/support/synthetic_dicom.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using fileops::DicomDataset;
using testsupport::pydicom_file;

namespace {

// Writes each digest byte as two lower-case hex digits, high half first, so 0x4F becomes "4f".
// This is the form of Python's hexdigest, which lets the expected texts be compared as they are.
std::string md5_hex(const void* data, std::size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data, size, digest, &length, EVP_md5(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// Joins the values with commas and no spaces: {1, -2, 3} gives "1,-2,3". The digests in PixelArray
// are taken over exactly this text, so any change of format here invalidates them.
std::string pixel_text(const std::vector<std::int64_t>& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + std::to_string(values[i]);
  return text;
}

struct RawCase {
  const char* file;
  std::size_t size;
  const char* md5;
};

TEST(PixelDataBytes, EqualTheRawValueThatPydicomReads) {
  // Equal sizes do not mean equal bytes: the implicit and the big-endian MR_small files both hold
  // 8192 bytes but have different digests, because the raw value keeps the file's own encoding.
  // For the compressed files the size is that of the compressed value, not of the image.
  const RawCase cases[] = {
      {"CT_small.dcm", 32768, "45df16134454b381f79cc64eecdb072c"},             // explicit LE
      {"MR_small_implicit.dcm", 8192, "dc9943d2b303bf18ab512dfdd6df0559"},     // implicit LE
      {"MR_small_bigendian.dcm", 8192, "382d85145f272650babd846d524f4534"},    // big-endian OW
      {"rtdose_expb.dcm", 6000, "da5d5174e07b57c529d054e79048b8c2"},           // big-endian 32-bit
      {"ExplVR_BigEnd.dcm", 14400, "10d879c2ebc37f18281f6b4df7204c8a"},        // big-endian OB
      {"liver_expb_1frame.dcm", 32768, "1e9ca160e34d77635356aee4472e12ef"},
      {"image_dfl.dcm", 262144, "22c9be23446a7be61a90d3578f3c9739"},           // deflated
      {"JPEG-lossy.dcm", 6846, "4ff8acda32bbfbbe48fc183f333caa76"},            // encapsulated
      {"MR_small_jpeg_ls_lossless.dcm", 4446, "1825c72d41c8beeb94a6341ab6784daa"},
      {"MR_small_RLE.dcm", 6128, "7e91830a57486ec386854f8290b305b7"},
      {"SC_rgb_rle_2frame.dcm", 1360, "b02ccf5f982dae4189121e600f9fd6cb"},     // two fragments
      {"SC_rgb_dcmtk_+eb+cr.dcm", 1954, "beb5bd8eab7fe59104c60db6b81289dc"},
      {"JPEG2000.dcm", 266, "4d46fb28e536adc844e29e1af3742d29"},               // no decoder needed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const DicomDataset dataset = DicomDataset::read(pydicom_file(c.file));
    const auto bytes = dataset.pixel_data_bytes();
    EXPECT_EQ(bytes.size(), c.size);
    EXPECT_EQ(md5_hex(bytes.data(), bytes.size()), c.md5);
    // The view (no copy where possible) shows the same bytes.
    std::vector<std::uint8_t> storage;
    // The view may point into storage or into the data set, so both have to outlive it.
    const auto view = dataset.pixel_data_view(storage);
    EXPECT_EQ(std::vector<std::uint8_t>(view.begin(), view.end()), bytes);
  }
}

TEST(PixelDataBytes, EncapsulatedValueStartsWithAnItemAndHasNoDelimiter) {
  const auto bytes = DicomDataset::read(pydicom_file("MR_small_RLE.dcm")).pixel_data_bytes();
  // Keeps the two four-byte slices below inside the value and apart from each other.
  ASSERT_GE(bytes.size(), 16u);
  // The item tag (FFFE,E000) in little-endian order: FE FF for the group, then 00 E0 for the
  // element.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4),
            (std::vector<std::uint8_t>{0xFE, 0xFF, 0x00, 0xE0}));
  // A closing delimiter is a four-byte tag, (FFFE,E0DD), and a four-byte zero length. If it were
  // part of the value, its tag would stand at eight to four bytes before the end.
  EXPECT_NE(std::vector<std::uint8_t>(bytes.end() - 8, bytes.end() - 4),
            (std::vector<std::uint8_t>{0xFE, 0xFF, 0xDD, 0xE0}));
}

TEST(PixelHash, IsBlake3OfTheRawPixelBytes) {
  // b3sum of the bytes of pydicom's ds.PixelData.
  EXPECT_EQ(fileops::pixel_hash(DicomDataset::read(pydicom_file("CT_small.dcm"))),
            "81f9304f5aa9861c364fc9def393a7449f617d85e52b8f8b9909315583326186");
  EXPECT_EQ(fileops::pixel_hash(DicomDataset::read(pydicom_file("MR_small_jpeg_ls_lossless.dcm"))),
            "db3da1a250ab6cb97c774b609bb27f3903fe4b79771422e1f2d6f74504525a4b");
}

TEST(PixelHash, MissingPixelDataIsAnError) {
  testsupport::TempDir dir;
  testsupport::SyntheticImage image;
  image.with_pixel_data = false;
  testsupport::write_synthetic_dicom(dir / "a.dcm", image);
  const auto dataset = DicomDataset::read(dir / "a.dcm");
  EXPECT_THROW(dataset.pixel_data_bytes(), fileops::ElementNotFoundError);
  // The hash has to pass the error on; the digest of an empty value would make all files without
  // pixels look alike.
  EXPECT_THROW(fileops::pixel_hash(dataset), fileops::ElementNotFoundError);
  EXPECT_THROW(dataset.pixel_array(), std::runtime_error);
}

TEST(PixelArray, StoredValuesMatchPydicomAcrossEncodings) {
  // Three of the MR_small files share one digest here although their raw bytes differ, since
  // decoding must give the same numbers whatever the encoding. The digest is over decimal text, so
  // it does not depend on the width of the integers.
  const std::pair<const char*, const char*> cases[] = {
      {"CT_small.dcm", "367d1f23678b4a48b9f081213519c68b"},          // signed 16-bit
      {"MR_small_bigendian.dcm", "f989323c16c7fbf0cdd56c6cb679da21"},
      {"MR_small_RLE.dcm", "f989323c16c7fbf0cdd56c6cb679da21"},      // same image, RLE
      {"MR_small_jpeg_ls_lossless.dcm", "f989323c16c7fbf0cdd56c6cb679da21"},
      {"rtdose_expb.dcm", "4a9d1f80ca8bbd3a29061214b1154747"},       // 32-bit, 15 frames
      {"SC_rgb_rle_2frame.dcm", "10e3ff43c645b359952fa7456bf1eb13"}, // RGB, 2 frames
  };
  for (const auto& [file, md5] : cases) {
    SCOPED_TRACE(file);
    const std::string text = pixel_text(DicomDataset::read(pydicom_file(file)).pixel_array());
    EXPECT_EQ(md5_hex(text.data(), text.size()), md5);
  }
}

TEST(PixelArray, LayoutThatTheValueCannotHoldIsAnError) {
  // Each layout claims more pixels than the 128 bytes of PixelData hold (or
  // a count beyond 64 bits); reading them would run past the value.
  struct LayoutCase {
    const char* what;
    std::function<void(DcmDataset&)> change;
  };
  const LayoutCase cases[] = {
      {"12 bits allocated, 12 bits a pixel of data",
       [](DcmDataset& ds) {
         ds.putAndInsertUint16(DCM_BitsAllocated, 12);
         ds.putAndInsertUint16(DCM_BitsStored, 12);
         ds.putAndInsertUint16(DCM_HighBit, 11);
         // 8 x 8 pixels packed at 12 bits take 96 bytes. Read as two-byte values the same 64
         // pixels would need 128, which is 32 bytes past the end.
         const std::vector<Uint8> bytes(8 * 8 * 12 / 8, 1);
         ds.putAndInsertUint8Array(DCM_PixelData, bytes.data(), bytes.size());
       }},
      {"rows, columns, samples and frames that multiply to 2^64",
       [](DcmDataset& ds) {
         // 2^15 x 2^15 x 2^15 x 2^19 is 2^64, which wraps to 0 in 64-bit arithmetic. A size check
         // made on the wrapped product would find that the value is large enough.
         ds.putAndInsertUint16(DCM_Rows, 32768);
         ds.putAndInsertUint16(DCM_Columns, 32768);
         ds.putAndInsertUint16(DCM_SamplesPerPixel, 32768);
         ds.putAndInsertString(DCM_NumberOfFrames, "524288");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    testsupport::SyntheticImage image;
    image.customize = c.change;
    testsupport::write_synthetic_dicom(dir / "odd.dcm", image);
    const auto dataset = DicomDataset::read(dir / "odd.dcm");
    EXPECT_THROW(dataset.pixel_array(), std::runtime_error);
  }
}

TEST(PixelArray, DecodingLeavesTheCompressedDataSetAsItWas) {
  const auto dataset = DicomDataset::read(pydicom_file("JPEG-lossy.dcm"));
  // A copy taken before decoding, so that the later comparison does not depend on what the data
  // set holds by then.
  const auto before = dataset.pixel_data_bytes();
  // Shows that decoding really took place; without it the comparison below would prove nothing.
  EXPECT_FALSE(dataset.pixel_array().empty());
  EXPECT_EQ(dataset.pixel_data_bytes(), before);
}

}  // namespace
