/*
 * Tells a DICOMDIR from an image by looking into the parsed data set, so the check can only follow
 * the read and must precede de-identification and saving.
 */
#include "fileops/dicom_directory.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>

namespace fileops {

bool is_dicom_directory(const DicomDataset& dataset) {
  // The cast is for DCMTK's non-const lookups; nothing is modified here.
  auto& file = const_cast<DcmFileFormat&>(dataset.dcm());
  OFString sop_class;
  if (file.getMetaInfo()->findAndGetOFString(DCM_MediaStorageSOPClassUID, sop_class).good() &&
      sop_class == UID_MediaStorageDirectoryStorage)
    return true;
  // Reached also when the meta header lacks the class UID, as in a bare data set; an empty
  // sequence counts too, since only the tag's presence is tested.
  return file.getDataset()->tagExists(DCM_DirectoryRecordSequence);
}

void refuse_dicom_directory(const DicomDataset& dataset) {
  if (is_dicom_directory(dataset))
    throw NotAnImageError("Not an image: \"" + dataset.source().string() +
                              "\" is a DICOM directory (DICOMDIR)",
                          dataset.source());
}

}  // namespace fileops
