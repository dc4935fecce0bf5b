/*
 * Turns files, byte buffers and decoded pixel values into lower-case hexadecimal digests. Whole
 * files go through make_hasher, which picks the algorithm, and hash_whole_file, which feeds it
 * chunk by chunk; the pixel routes use a concrete hasher directly. Each call creates its own
 * hasher, feeds it through update and takes hex_digest once at the end, so calls share no hashing
 * state.
 */
#include "fileops/hashing.h"

#include "base/logging.h"
#include "fileops/dicom_dataset.h"

#include <blake3.h>
#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

namespace fileops {
namespace {

constexpr std::size_t kChunkSize = 8192;

std::string to_hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 0x0F];
  }
  return out;
}

// One of the two whole-file hashers, behind one small interface.
class Hasher {
 public:
  virtual ~Hasher() = default;
  virtual void update(const void* data, std::size_t size) = 0;
  virtual std::string hex_digest() = 0;
};

class Blake3Hasher final : public Hasher {
 public:
  Blake3Hasher() { blake3_hasher_init(&state_); }
  void update(const void* data, std::size_t size) override {
    blake3_hasher_update(&state_, data, size);
  }
  std::string hex_digest() override {
    std::array<unsigned char, BLAKE3_OUT_LEN> out{};
    blake3_hasher_finalize(&state_, out.data(), out.size());
    return to_hex(out.data(), out.size());
  }

 private:
  blake3_hasher state_;
};

class Md5Hasher final : public Hasher {
 public:
  Md5Hasher() : ctx_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    // OpenSSL can refuse MD5 at run time, for instance under a FIPS setup. ctx_ is already
    // constructed when this throws, so it still frees its context.
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) != 1)
      throw std::runtime_error("MD5 is not available");
  }
  void update(const void* data, std::size_t size) override {
    if (EVP_DigestUpdate(ctx_.get(), data, size) != 1) throw std::runtime_error("MD5 update failed");
  }
  // Finalizing ends the OpenSSL context: no update may follow, and another digest needs a new
  // hasher.
  std::string hex_digest() override {
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), out.data(), &size) != 1)
      throw std::runtime_error("MD5 final failed");
    return to_hex(out.data(), size);
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
};

std::unique_ptr<Hasher> make_hasher(const std::string& name) {
  if (name == "blake3") return std::make_unique<Blake3Hasher>();
  if (name == "md5") return std::make_unique<Md5Hasher>();
  throw std::invalid_argument(name + " is not a valid hasher");
}

std::string hash_whole_file(const std::filesystem::path& file, Hasher& hasher) {
  std::ifstream in;
  // No stream buffer of its own: each read goes straight into `chunk`.
  in.rdbuf()->pubsetbuf(nullptr, 0);
  in.open(file, std::ios::binary);
  if (!in) {
    // The standard does not promise that a failed open sets errno; a zero would make an error code
    // that means success.
    const int error = errno ? errno : ENOENT;
    throw std::filesystem::filesystem_error("Cannot open file", file,
                                            std::error_code(error, std::generic_category()));
  }
  std::array<char, kChunkSize> chunk;
  while (in) {
    in.read(chunk.data(), chunk.size());
    // The last read may come up short and set failbit, yet its bytes still count: 10000 bytes
    // arrive as 8192 and then 1808. An empty file adds nothing and gets the digest of empty input.
    if (in.gcount() > 0) hasher.update(chunk.data(), static_cast<std::size_t>(in.gcount()));
  }
  // Reaching the end also sets failbit, so badbit alone tells a read error from a normal finish.
  if (in.bad())
    throw std::filesystem::filesystem_error("Cannot read file", file,
                                            std::make_error_code(std::errc::io_error));
  return hasher.hex_digest();
}

// "1,2,3,4": the decimal text of every value, joined by ",".
std::string md5_of_pixel_text(const std::vector<std::int64_t>& values) {
  Md5Hasher hasher;
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Tests the index, not whether text is empty: text is also empty right after a flush, and the
    // comma is still due then.
    if (i) text += ',';
    text += std::to_string(values[i]);
    if (text.size() >= kChunkSize) {
      hasher.update(text.data(), text.size());
      text.clear();
    }
  }
  hasher.update(text.data(), text.size());
  return hasher.hex_digest();
}

}  // namespace

std::string get_file_hash(const std::filesystem::path& file, const std::string& hasher) {
  auto chosen = make_hasher(hasher);  // before the file is touched
  return hash_whole_file(file, *chosen);
}

std::string blake3_hex(const std::uint8_t* data, std::size_t size) {
  Blake3Hasher hasher;
  hasher.update(data, size);
  return hasher.hex_digest();
}

std::string pixel_hash(const DicomDataset& dataset) {
  // Declared outside the call so that it outlives `bytes`, which may point into it.
  std::vector<std::uint8_t> storage;
  const std::span<const std::uint8_t> bytes = dataset.pixel_data_view(storage);
  return blake3_hex(bytes.data(), bytes.size());
}

std::pair<std::string, bool> get_image_hash(const std::filesystem::path& img) {
  try {
    const DicomDataset dataset = DicomDataset::read(img);
    return {md5_of_pixel_text(dataset.pixel_array()), true};
  } catch (const NotDicomError&) {
    // A plain path offers no upload object to fall back to.
    return {"12345ABCD", false};
  }
}

std::string get_dicom_pixel_md5_hash(const std::filesystem::path& file) {
  std::vector<std::int64_t> values;
  try {
    // Only NotDicomError leads to the fallback, an MD5 of the raw file bytes instead of the pixel
    // text; other errors reach the caller.
    values = DicomDataset::read(file).pixel_array();
  } catch (const NotDicomError&) {
    varnox::log_debug("Invalid dicom: {}", file);
    return get_file_hash(file, "md5");
  }
  return md5_of_pixel_text(values);
}

}  // namespace fileops
