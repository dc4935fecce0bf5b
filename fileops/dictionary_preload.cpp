#include "fileops/dictionary_preload.h"

#include <dcmtk/dcmdata/dcdict.h>

#include <system_error>

namespace fileops {

DictionaryPreload::DictionaryPreload() {
  try {
    // DCMTK creates its global dictionary once, under its own lock; a reader
    // on another thread waits for it.
    loader_ = std::jthread([] {
      dcmDataDict.rdlock();
      dcmDataDict.rdunlock();
    });
  } catch (const std::system_error&) {
  }
}

DictionaryPreload::~DictionaryPreload() = default;  // the jthread joins

}  // namespace fileops
