#pragma once

namespace fileops {

// Registers DCMTK's JPEG, JPEG-LS and RLE decoders (once per process), so
// that compressed pixel data can be decoded, and quiets DCMTK's console log.
void register_codecs();

}  // namespace fileops
