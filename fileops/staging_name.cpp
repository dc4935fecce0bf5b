// Names for copies while they are written: in the target folder itself, so
// that the final rename stays on one volume, yet taken by no listing.
#include "fileops/output_naming.h"

#include <cstdio>
#include <random>

namespace fileops {
namespace {

constexpr std::string_view staging_prefix = ".varnox-copy-";
constexpr std::string_view staging_suffix = ".part";

}  // namespace

std::filesystem::path staging_path(const std::filesystem::path& folder) {
  // 64 random bits per name, from an engine seeded with 128 bits of the
  // system's randomness: two writers never pick the same name, so none
  // writes into the other's half-made copy.
  thread_local std::mt19937_64 random = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  char name[64];
  std::snprintf(name, sizeof name, "%.*s%016llx%.*s", static_cast<int>(staging_prefix.size()),
                staging_prefix.data(), static_cast<unsigned long long>(random()),
                static_cast<int>(staging_suffix.size()), staging_suffix.data());
  return folder / name;
}

bool is_staging_name(std::string_view name) {
  return name.size() == staging_prefix.size() + 16 + staging_suffix.size() &&
         name.substr(0, staging_prefix.size()) == staging_prefix &&
         name.substr(name.size() - staging_suffix.size()) == staging_suffix;
}

}  // namespace fileops
