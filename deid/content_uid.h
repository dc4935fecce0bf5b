#pragma once
// A stand-in instance UID for a data set that names none, derived from its
// content, so that the saved file does not get a fresh random UID each time.
#include "deid/keyed_hash.h"

#include <string>

class DcmDataset;

namespace deid {

std::string content_uid(const Secret& secret, DcmDataset& dataset);

}  // namespace deid
