/*
 * Makes the material the tests work on: CT images built with DCMTK, raw byte files and temporary
 * folders. An image is assembled in memory from a SyntheticImage, passed to the customize hook and
 * only then saved. Failures are thrown, except in the TempDir destructor, which ignores them.
 */
#include "tests/support/synthetic_dicom.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testsupport {
namespace {
// DCMTK reports failures through return values; this turns them into exceptions that name the
// element or step.
void check(const OFCondition& cond, const char* what) {
  if (cond.bad()) throw std::runtime_error(std::string(what) + ": " + cond.text());
}
}  // namespace

void write_synthetic_dicom(const std::filesystem::path& file, const SyntheticImage& image) {
  DcmFileFormat format;
  DcmDataset& ds = *format.getDataset();
  const std::string sop_uid = image.sop_uid.empty()
      ? image.series_uid + "." + std::to_string(image.instance_number.value_or(0) + 1)
      : image.sop_uid;
  check(ds.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage), "SOPClassUID");
  check(ds.putAndInsertString(DCM_SOPInstanceUID, sop_uid.c_str()), "SOPInstanceUID");
  check(ds.putAndInsertString(DCM_StudyInstanceUID, image.study_uid.c_str()), "StudyInstanceUID");
  check(ds.putAndInsertString(DCM_SeriesInstanceUID, image.series_uid.c_str()), "SeriesInstanceUID");
  check(ds.putAndInsertString(DCM_FrameOfReferenceUID, (image.study_uid + ".9").c_str()), "FoR");
  check(ds.putAndInsertString(DCM_Modality, "CT"), "Modality");
  check(ds.putAndInsertString(DCM_PatientName, image.patient_name.c_str()), "PatientName");
  check(ds.putAndInsertString(DCM_PatientID, image.patient_id.c_str()), "PatientID");
  check(ds.putAndInsertString(DCM_PatientBirthDate, image.patient_birth_date.c_str()), "BirthDate");
  check(ds.putAndInsertString(DCM_PatientSex, "M"), "PatientSex");
  check(ds.putAndInsertString(DCM_InstitutionName, image.institution_name.c_str()), "Institution");
  check(ds.putAndInsertString(DCM_StudyDate, image.study_date.c_str()), "StudyDate");
  check(ds.putAndInsertString(DCM_StudyTime, "101500"), "StudyTime");
  check(ds.putAndInsertString(DCM_AccessionNumber, "ACC-998877"), "Accession");
  check(ds.putAndInsertString(DCM_ReferringPhysicianName, "House^Gregory"), "Referring");
  check(ds.putAndInsertString(DCM_StudyID, "STUDY1"), "StudyID");
  check(ds.putAndInsertString(DCM_SeriesNumber, "1"), "SeriesNumber");
  // An unset optional leaves the element out of the file, which differs from an empty string,
  // which writes it without a value.
  if (image.study_description)
    check(ds.putAndInsertString(DCM_StudyDescription, image.study_description->c_str()), "StudyDesc");
  if (image.series_description)
    check(ds.putAndInsertString(DCM_SeriesDescription, image.series_description->c_str()), "SeriesDesc");
  if (image.instance_number)
    check(ds.putAndInsertString(DCM_InstanceNumber, std::to_string(*image.instance_number).c_str()),
          "InstanceNumber");
  if (image.slice_location)
    check(ds.putAndInsertString(DCM_SliceLocation, image.slice_location->c_str()), "SliceLocation");
  if (image.with_pixel_data) {
    check(ds.putAndInsertUint16(DCM_SamplesPerPixel, 1), "Samples");
    check(ds.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2"), "Photometric");
    // Rows and Columns are 16-bit elements, so larger sizes than 65535 would not match the pixel
    // array.
    check(ds.putAndInsertUint16(DCM_Rows, image.rows), "Rows");
    check(ds.putAndInsertUint16(DCM_Columns, image.columns), "Columns");
    check(ds.putAndInsertUint16(DCM_BitsAllocated, 16), "BitsAllocated");
    check(ds.putAndInsertUint16(DCM_BitsStored, 16), "BitsStored");
    check(ds.putAndInsertUint16(DCM_HighBit, 15), "HighBit");
    check(ds.putAndInsertUint16(DCM_PixelRepresentation, 0), "PixelRepresentation");
    std::vector<Uint16> pixels(static_cast<size_t>(image.rows) * image.columns);
    // With seed 9 and 8 columns, the pixel in row 1, column 2 has index 10 and value 19. Values
    // past 65535 wrap to 0. Different seeds give images different pixel data.
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<Uint16>(image.pixel_seed + i);
    check(ds.putAndInsertUint16Array(DCM_PixelData, pixels.data(), pixels.size()), "PixelData");
  }
  // Runs after the other elements are set, so the hook can override or remove them, pixel data
  // included.
  if (image.customize) image.customize(ds);
  std::filesystem::create_directories(file.parent_path());
  // DCMTK builds the file meta header here and takes the SOP class and instance UIDs from the
  // dataset, so a change made by customize reaches the header too.
  check(format.saveFile(file.string().c_str(), image.transfer_syntax), "saveFile");
}

std::filesystem::path pydicom_file(const std::string& name) {
  return std::filesystem::path("/usr/lib/python3/dist-packages/pydicom/data/test_files") / name;
}

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    name << "varnox-test-" << std::hex << rd() << rd();
    auto candidate = base / name.str();
    // create_directory returns false for a folder that already exists, and the loop then tries a
    // new name. The object therefore never adopts, and later deletes, somebody else's folder.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // A folder that a test made read-only could not be emptied, so the owner's rights are added back
  // first; subfolders are not touched. The error_code overloads keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream out;
  // Inserting an empty file's buffer sets the fail bit of out, but str() still returns an empty
  // string, so empty files read correctly.
  out << in.rdbuf();
  return out.str();
}

// Replaces earlier content. The parent folder must exist, as it is not created here.
void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace testsupport
