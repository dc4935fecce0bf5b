#pragma once
// The de-identification engine: DICOM PS3.15 Basic Application Level
// Confidentiality Profile with the Retain Longitudinal Temporal Information
// with Modified Dates option, consistent pseudonyms and UIDs.
#include <array>
#include <cstdint>

class DcmFileFormat;

namespace deid {

class Engine {
 public:
  // A fresh engine: a new secret and a new date shift from the system's
  // secure random source.
  Engine();
  // A fixed secret and shift, for reproducible tests.
  Engine(const std::array<std::uint8_t, 32>& secret, int date_shift_days);

  // De-identifies the data set (and its meta header) in place. The same input
  // always gives the same output within one engine.
  void deidentify(DcmFileFormat& file) const;

  int date_shift_days() const { return date_shift_days_; }

 private:
  std::array<std::uint8_t, 32> secret_;
  int date_shift_days_;
};

}  // namespace deid
