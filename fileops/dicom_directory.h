#pragma once
// A DICOMDIR (Media Storage Directory) indexes other files by their byte
// offsets: it is not an image, and a de-identified copy would break it.
#include "fileops/dicom_dataset.h"

namespace fileops {

// A file read as DICOM that is not an image to de-identify.
class NotAnImageError : public DicomReadError { using DicomReadError::DicomReadError; };

// True for a DICOMDIR: its meta header names the Media Storage Directory
// Storage class, or its data set holds a DirectoryRecordSequence.
bool is_dicom_directory(const DicomDataset& dataset);

// Throws NotAnImageError, naming the file, for a DICOMDIR.
void refuse_dicom_directory(const DicomDataset& dataset);

}  // namespace fileops
