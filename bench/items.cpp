// Costs that must grow with a container's length, not with its square: the
// de-identification of a sequence of N items, and the pixel hash of
// encapsulated pixel data in N fragments (what the window hashes for every
// detail record).
// Usage: bench_items sequence|fragments N [FOLDER]   (FOLDER for the fragments' file)
#include "deid/engine.h"
#include "fileops/dicom_dataset.h"
#include "fileops/hashing.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Builds a container of N parts in memory and runs the code under test over it once, so the cost
// can be compared between values of N. The sequence case stays in memory, while the fragments case
// goes through a file, because the hash takes a data set read by DicomDataset. There is no clock
// in here: each case prints its count and the run is timed from outside.
int deidentify_sequence(unsigned long items) {
  DcmFileFormat file;
  DcmDataset& dataset = *file.getDataset();
  dataset.putAndInsertString(DCM_SOPClassUID, "1.2.840.10008.5.1.4.1.1.2");
  dataset.putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.9.7777.5");
  auto* sequence = new DcmSequenceOfItems(DCM_ReferencedImageSequence);
  for (unsigned long i = 0; i < items; ++i) {
    auto* item = new DcmItem();
    item->putAndInsertString(DCM_ReferencedSOPClassUID, "1.2.840.10008.5.1.4.1.1.2");
    item->putAndInsertString(DCM_ReferencedSOPInstanceUID, ("1.2.826.0.1.3680043.9.7777.5." + std::to_string(i)).c_str());
    sequence->append(item);
  }
  dataset.insert(sequence);
  deid::Engine().deidentify(file);
  std::printf("%lu items de-identified\n", items);
  return 0;
}

int hash_fragments(unsigned long fragments, const std::filesystem::path& folder) {
  DcmFileFormat file;
  DcmDataset& dataset = *file.getDataset();
  dataset.putAndInsertString(DCM_SOPClassUID, "1.2.840.10008.5.1.4.1.1.7");
  dataset.putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.9.7777.6");
  auto* sequence = new DcmPixelSequence(DCM_PixelSequenceTag);
  // Must be inserted before the fragments, since the first item of encapsulated pixel data is the
  // offset table.
  sequence->insert(new DcmPixelItem(DCM_PixelItemTag));  // the empty offset table
  const Uint8 bytes[16] = {0xFF, 0xD8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xFF, 0xD9};
  for (unsigned long i = 0; i < fragments; ++i) {
    auto* fragment = new DcmPixelItem(DCM_PixelItemTag);
    // The same 16 bytes go into each fragment, an even length as DICOM requires, so that only the
    // number of fragments varies.
    fragment->putUint8Array(bytes, sizeof bytes);
    sequence->insert(fragment);
  }
  auto* pixels = new DcmPixelData(DCM_PixelData);
  // The pixel element takes ownership of the sequence, and the data set then takes the element, so
  // nothing is deleted here.
  pixels->putOriginalRepresentation(EXS_JPEGProcess1, nullptr, sequence);
  dataset.insert(pixels);
  const auto path = folder / "fragments.dcm";
  // Saved in the syntax the fragments were stored under, so no codec has to convert them.
  if (file.saveFile(path.string().c_str(), EXS_JPEGProcess1).bad()) return 1;
  const auto read = fileops::DicomDataset::read(path);
  std::printf("%lu fragments hashed (%s)\n", fragments, fileops::pixel_hash(read).substr(0, 8).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // With fewer than two arguments this stays empty, matches neither case and leads to the usage
  // text.
  const std::string what = argc >= 3 ? argv[1] : "";
  const unsigned long count = argc >= 3 ? std::strtoul(argv[2], nullptr, 10) : 0;
  if (what == "sequence") return deidentify_sequence(count);
  if (what == "fragments" && argc == 4) return hash_fragments(count, argv[3]);
  std::fprintf(stderr, "usage: %s sequence N | fragments N FOLDER\n", argv[0]);
  return 2;
}
