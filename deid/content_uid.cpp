/*
 * Feeds the encoded data set through a keyed BLAKE3 hash and writes 128 bits of the result as a
 * UID, so equal secret, content and encoding give an equal UID.
 */
#include "deid/content_uid.h"

#include "deid/uid_mapping.h"

#include <blake3.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcostrmb.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace deid {

std::string content_uid(const Secret& secret, DcmDataset& dataset) {
  blake3_hasher hasher;
  blake3_hasher_init_keyed(&hasher, secret.data());
  const char domain[] = "content-uid";
  blake3_hasher_update(&hasher, domain, sizeof domain);  // with its NUL, as a separator

  // Stream the encoded data set through a small buffer into the hasher.
  std::vector<Uint8> buffer(64 * 1024);
  DcmOutputBufferStream out(buffer.data(), static_cast<offile_off_t>(buffer.size()));
  E_TransferSyntax xfer = dataset.getOriginalXfer();
  // A data set built in memory has no original syntax, yet the encoder needs a definite one.
  if (xfer == EXS_Unknown) xfer = EXS_LittleEndianExplicit;
  dataset.transferInit();
  OFCondition status;
  // The writer reports EC_StreamNotifyClient when the buffer is full. Flushing before that test
  // also hashes the last, partly filled buffer.
  do {
    status = dataset.write(out, xfer, EET_ExplicitLength, nullptr);
    void* filled = nullptr;
    offile_off_t length = 0;
    out.flushBuffer(filled, length);
    if (length > 0) blake3_hasher_update(&hasher, filled, static_cast<std::size_t>(length));
  } while (status == EC_StreamNotifyClient);
  dataset.transferEnd();
  if (status.bad()) throw std::runtime_error(std::string("cannot encode the data set: ") + status.text());

  std::array<std::uint8_t, 16> digest{};
  blake3_hasher_finalize(&hasher, digest.data(), digest.size());
  // At most 39 digits follow the five-character prefix, within the 64 a UID may have.
  return "2.25." + decimal_of_128(digest);
}

}  // namespace deid
