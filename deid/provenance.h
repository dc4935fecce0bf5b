#pragma once
// What a de-identified data set records about its de-identification.
#include <string_view>

class DcmDataset;

namespace deid {

// DeidentificationMethod: three values of at most 64 characters each.
inline constexpr std::string_view kDeidentificationMethod =
    "Basic Application Confidentiality Profile"
    "\\Retain Longitudinal Temporal Information Modified Dates Option"
    "\\Study and Series Descriptions retained";

// Sets PatientIdentityRemoved "YES", DeidentificationMethod, the method code
// sequence (113100 and 113107, DCM) and LongitudinalTemporalInformationModified
// "MODIFIED", replacing whatever an earlier de-identification put there.
void record_deidentification(DcmDataset& dataset);

}  // namespace deid
