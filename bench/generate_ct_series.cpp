// Writes N CT-like DICOM files for the benchmark: 512 x 512 16-bit samples,
// four series of one study, with patient, study and institution data filled
// in as a scanner would.
// Usage: bench_generate_ct_series N FOLDER
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Generates synthetic CT files, spreading them in turn over four series that share one study and
// one frame of reference. main creates the shared UIDs and passes one noise state by reference
// through write_file into phantom_slice, so the pixel noise runs on from file to file. Failures
// reported by DCMTK while setting values or saving end the process with status 1, leaving files
// already written in place.
constexpr unsigned kRows = 512;
constexpr unsigned kColumns = 512;
constexpr int kSeriesCount = 4;

// Values common to all files of one series; the UID is made once in main, which is what ties the
// files together.
struct Series {
  std::string uid;
  std::string description;
  int number;
  double thickness;
};

// The buffer has room to spare for the 64 characters a DICOM UID may have, and the result is
// copied into a string before the buffer goes away.
std::string new_uid() {
  char buffer[100];
  return dcmGenerateUniqueIdentifier(buffer, SITE_INSTANCE_UID_ROOT);
}

// A water phantom with a bone ring and noise; the shape changes along z so
// that no two slices share their pixel data.
std::vector<Uint16> phantom_slice(int slice, std::uint32_t& noise) {
  std::vector<Uint16> pixels(kRows * kColumns);
  // The radius stays between 170 and 230 pixels, so the disc fits the 512-pixel image around its
  // centre at 256. Slice 1 gets about 201.5.
  const double radius = 200.0 + 30.0 * std::sin(slice * 0.05);
  for (unsigned r = 0; r < kRows; ++r) {
    for (unsigned c = 0; c < kColumns; ++c) {
      const double dx = c - 256.0, dy = r - 256.0;
      const double d = std::sqrt(dx * dx + dy * dy);
      int value = 0;  // air (HU -1024 with intercept -1024)
      // With slope 1 and intercept -1024, the inside value 1024 means 0 HU, which is water. The
      // 12-pixel ring at 2200 means 1176 HU.
      if (d < radius - 12) value = 1024;
      else if (d < radius) value = 2200;
      // Unsigned arithmetic wraps at 32 bits, which is well defined and keeps the sequence going.
      noise = noise * 1664525u + 1013904223u;
      // The top byte modulo 40 is 0 to 39, so the noise added lies between -20 and 19.
      value += static_cast<int>((noise >> 24) % 40) - 20;
      // Air plus negative noise falls below zero and would wrap to a huge unsigned sample without
      // the clamp. The upper bound 4095 is the largest value in the 12 bits declared by
      // BitsStored.
      pixels[r * kColumns + c] = static_cast<Uint16>(std::clamp(value, 0, 4095));
    }
  }
  return pixels;
}

// Ends the whole program on a value DCMTK refuses, so callers need no checks of their own.
void put(DcmDataset& ds, const DcmTagKey& tag, const std::string& value) {
  if (ds.putAndInsertString(tag, value.c_str()).bad()) {
    std::fprintf(stderr, "cannot set %s\n", DcmTag(tag).getTagName());
    std::exit(1);
  }
}

void write_file(const std::filesystem::path& file, const std::string& study_uid,
                const std::string& frame_uid, const Series& series, int instance, int slice,
                std::uint32_t& noise) {
  DcmFileFormat format;
  DcmDataset& ds = *format.getDataset();
  // Slices count from 1 here, so a 2.0 mm series starts at -148, then -146, while a 1.0 mm series
  // starts at -149.
  const double z = -150.0 + slice * series.thickness;
  char text[64];
  put(ds, DCM_SpecificCharacterSet, "ISO_IR 100");
  // The backslash separates the values of a multi-valued DICOM element; the same holds for
  // positions, spacings and windows below.
  put(ds, DCM_ImageType, "ORIGINAL\\PRIMARY\\AXIAL");
  put(ds, DCM_SOPClassUID, UID_CTImageStorage);
  // A fresh UID for each file makes it a separate instance.
  put(ds, DCM_SOPInstanceUID, new_uid());
  put(ds, DCM_StudyDate, "20240311");
  put(ds, DCM_SeriesDate, "20240311");
  put(ds, DCM_AcquisitionDate, "20240311");
  put(ds, DCM_ContentDate, "20240311");
  put(ds, DCM_StudyTime, "091502");
  put(ds, DCM_SeriesTime, "091733");
  put(ds, DCM_AcquisitionTime, "091734.250000");
  put(ds, DCM_ContentTime, "091734.250000");
  put(ds, DCM_AccessionNumber, "ACC20240311-0042");
  put(ds, DCM_Modality, "CT");
  put(ds, DCM_Manufacturer, "Benchmark Medical Systems");
  put(ds, DCM_InstitutionName, "St. Elsewhere General Hospital");
  put(ds, DCM_InstitutionAddress, "12 Harbour Road, Portsmouth PO1 2AB");
  put(ds, DCM_ReferringPhysicianName, "Carter^Julia^^Dr.");
  put(ds, DCM_StationName, "CTSCAN01");
  put(ds, DCM_StudyDescription, "CT CHEST ABDOMEN PELVIS");
  put(ds, DCM_SeriesDescription, series.description);
  put(ds, DCM_InstitutionalDepartmentName, "Radiology");
  put(ds, DCM_PerformingPhysicianName, "Okafor^Daniel");
  put(ds, DCM_OperatorsName, "Lindqvist^Maja");
  put(ds, DCM_ManufacturerModelName, "Bench 128");
  put(ds, DCM_PatientName, "Whitfield^Eleanor^Mary");
  put(ds, DCM_PatientID, "MRN-0048213");
  put(ds, DCM_PatientBirthDate, "19581122");
  put(ds, DCM_PatientSex, "F");
  put(ds, DCM_PatientAge, "065Y");
  put(ds, DCM_PatientWeight, "68");
  put(ds, DCM_PatientAddress, "4 Elm Close, Southsea PO4 9QT");
  put(ds, DCM_BodyPartExamined, "CHEST");
  std::snprintf(text, sizeof text, "%.2f", series.thickness);
  put(ds, DCM_SliceThickness, text);
  put(ds, DCM_KVP, "120");
  put(ds, DCM_DataCollectionDiameter, "500");
  put(ds, DCM_DeviceSerialNumber, "SN-77812");
  put(ds, DCM_SoftwareVersions, "VB20A");
  put(ds, DCM_ProtocolName, "CAP Routine");
  put(ds, DCM_ReconstructionDiameter, "380");
  put(ds, DCM_GantryDetectorTilt, "0");
  put(ds, DCM_TableHeight, "160");
  put(ds, DCM_ExposureTime, "500");
  put(ds, DCM_XRayTubeCurrent, "210");
  put(ds, DCM_Exposure, "105");
  put(ds, DCM_ConvolutionKernel, "B30f");
  put(ds, DCM_PatientPosition, "HFS");
  put(ds, DCM_StudyInstanceUID, study_uid);
  put(ds, DCM_SeriesInstanceUID, series.uid);
  put(ds, DCM_StudyID, "42");
  put(ds, DCM_SeriesNumber, std::to_string(series.number));
  put(ds, DCM_AcquisitionNumber, "1");
  put(ds, DCM_InstanceNumber, std::to_string(instance));
  // The -190 is half the 380 mm reconstruction diameter, which centres the image on the axis. The
  // z here must agree with SliceLocation below.
  std::snprintf(text, sizeof text, "-190\\-190\\%.2f", z);
  put(ds, DCM_ImagePositionPatient, text);
  put(ds, DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
  put(ds, DCM_FrameOfReferenceUID, frame_uid);
  put(ds, DCM_PositionReferenceIndicator, "");
  std::snprintf(text, sizeof text, "%.2f", z);
  put(ds, DCM_SliceLocation, text);
  put(ds, DCM_SamplesPerPixel, "1");
  put(ds, DCM_PhotometricInterpretation, "MONOCHROME2");
  put(ds, DCM_Rows, std::to_string(kRows));
  put(ds, DCM_Columns, std::to_string(kColumns));
  // 380 mm divided by 512 pixels gives 0.742188 mm; change it together with the diameter and the
  // image size.
  put(ds, DCM_PixelSpacing, "0.742188\\0.742188");
  put(ds, DCM_BitsAllocated, "16");
  // Bits stored, high bit and the unsigned representation describe the samples phantom_slice
  // makes, so they must change along with its clamp.
  put(ds, DCM_BitsStored, "12");
  put(ds, DCM_HighBit, "11");
  put(ds, DCM_PixelRepresentation, "0");
  put(ds, DCM_WindowCenter, "40\\-600");
  put(ds, DCM_WindowWidth, "400\\1500");
  put(ds, DCM_RescaleIntercept, "-1024");
  put(ds, DCM_RescaleSlope, "1");
  put(ds, DCM_RescaleType, "HU");
  const std::vector<Uint16> pixels = phantom_slice(slice, noise);
  // The length counts 16-bit samples, not bytes: 512 x 512 = 262144.
  if (ds.putAndInsertUint16Array(DCM_PixelData, pixels.data(), pixels.size()).bad()) {
    std::fprintf(stderr, "cannot set pixel data\n");
    std::exit(1);
  }
  // This transfer syntax is uncompressed, so each file carries 524288 bytes of pixel data.
  const OFCondition status = format.saveFile(file.string().c_str(), EXS_LittleEndianExplicit);
  if (status.bad()) {
    std::fprintf(stderr, "cannot write %s: %s\n", file.string().c_str(), status.text());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s N FOLDER\n", argv[0]);
    return 2;
  }
  // Text that does not start with a number gives 0 and is turned away by the check below.
  const long count = std::strtol(argv[1], nullptr, 10);
  if (count <= 0) {
    std::fprintf(stderr, "N must be a positive number\n");
    return 2;
  }
  const std::filesystem::path folder = argv[2];
  std::filesystem::create_directories(folder);

  const std::string study_uid = new_uid();
  const std::string frame_uid = new_uid();
  const char* descriptions[kSeriesCount] = {"Topogram", "Chest 1.0 B30f", "Abdomen 2.0 B30f",
                                            "Lung 1.0 B70f"};
  // Matched by position with the descriptions above, so both arrays need the same order.
  const double thickness[kSeriesCount] = {1.0, 1.0, 2.0, 1.0};
  std::vector<Series> series;
  for (int s = 0; s < kSeriesCount; ++s)
    series.push_back({new_uid(), descriptions[s], s + 1, thickness[s]});

  // The fixed seed makes pixel data repeat from run to run, although the UIDs differ each time.
  std::uint32_t noise = 12345;
  for (long i = 0; i < count; ++i) {
    // Files go to the series in turn: i = 0 to 3 gives CT_1_00001.dcm to CT_4_00001.dcm, and i = 5
    // gives CT_2_00002.dcm. When N is not a multiple of four, the first series get one file more.
    const int s = static_cast<int>(i % kSeriesCount);
    const int instance = static_cast<int>(i / kSeriesCount) + 1;
    char name[64];
    std::snprintf(name, sizeof name, "CT_%d_%05d.dcm", series[s].number, instance);
    // The instance number is passed twice, since it also serves as the slice position.
    write_file(folder / name, study_uid, frame_uid, series[s], instance, instance, noise);
  }
  return 0;
}
