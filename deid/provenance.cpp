/*
 * Writes the de-identification record into a data set: plain attributes first, then a code
 * sequence rebuilt from a constant table. Each DCMTK status goes through one helper that throws on
 * failure, so an exception can leave the data set partly updated.
 */
#include "deid/provenance.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <stdexcept>
#include <string>

namespace deid {
namespace {

struct MethodCode {
  const char* value;
  const char* meaning;
};

// One sequence item is written per row, in this order; a new row needs no change to the loop.
constexpr MethodCode kMethodCodes[] = {
    {"113100", "Basic Application Confidentiality Profile"},
    {"113107", "Retain Longitudinal Temporal Information Modified Dates Option"},
};

void check(const OFCondition& status, const char* what) {
  if (status.bad()) throw std::runtime_error(std::string("cannot set ") + what + ": " + status.text());
}

}  // namespace

void record_deidentification(DcmDataset& dataset) {
  check(dataset.putAndInsertString(DCM_PatientIdentityRemoved, "YES"), "PatientIdentityRemoved");
  const std::string method(kDeidentificationMethod);
  check(dataset.putAndInsertString(DCM_DeidentificationMethod, method.c_str()),
        "DeidentificationMethod");
  check(dataset.putAndInsertString(DCM_LongitudinalTemporalInformationModified, "MODIFIED"),
        "LongitudinalTemporalInformationModified");
  // remove() detaches the old sequence and hands over ownership, hence the delete, which is
  // harmless on null. Without this step, items beyond the table's length would survive from an
  // earlier run.
  delete dataset.remove(DCM_DeidentificationMethodCodeSequence);
  for (std::size_t i = 0; i < std::size(kMethodCodes); ++i) {
    DcmItem* item = nullptr;
    // Index i equals the current item count, so each pass creates a new item.
    check(dataset.findOrCreateSequenceItem(DCM_DeidentificationMethodCodeSequence, item,
                                           static_cast<long>(i)),
          "DeidentificationMethodCodeSequence");
    check(item->putAndInsertString(DCM_CodeValue, kMethodCodes[i].value), "CodeValue");
    check(item->putAndInsertString(DCM_CodingSchemeDesignator, "DCM"), "CodingSchemeDesignator");
    check(item->putAndInsertString(DCM_CodeMeaning, kMethodCodes[i].meaning), "CodeMeaning");
  }
}

}  // namespace deid
