#include "fileops/codecs.h"

#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpls/djdecode.h>

#include <dcmtk/oflog/oflog.h>

#include <mutex>

namespace fileops {

void register_codecs() {
  static std::once_flag once;
  std::call_once(once, [] {
    // DCMTK's own console messages would mix with our log on standard
    // error; its failures reach us as conditions, which we report.
    OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
    DJDecoderRegistration::registerCodecs();
    DJLSDecoderRegistration::registerCodecs();
    DcmRLEDecoderRegistration::registerCodecs();
  });
}

}  // namespace fileops
