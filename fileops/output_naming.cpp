// The output naming rule: the first free IMG_nnn.dcm in the target folder.
#include "fileops/output_naming.h"

#include "platform/removal_watch.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fileops {
namespace {

// The counter of a name that the rule itself forms ("IMG_007.dcm" is 7,
// "IMG_1000.dcm" is 1000), or -1 for any other name ("IMG_0007.dcm",
// "img_007.dcm", "IMG_7.dcm").
long counter_of(std::string_view name) {
  constexpr std::string_view prefix = "IMG_", suffix = ".dcm";
  if (name.size() < prefix.size() + 3 + suffix.size() || name.substr(0, prefix.size()) != prefix ||
      name.substr(name.size() - suffix.size()) != suffix)
    return -1;
  const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (digits.size() > 18 || (digits.size() > 3 && digits[0] == '0')) return -1;
  long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

void mark_taken(std::vector<bool>& taken, std::size_t counter) {
  // Far beyond any folder's size: the search's own test decides such a name.
  if (counter > 1'000'000) return;
  if (counter >= taken.size()) taken.resize(counter + 1);
  taken[counter] = true;
}

// taken[k]: the folder lists the name of counter k. Empty when the folder
// cannot be listed (a missing folder counts as empty).
std::vector<bool> listed_counters(const std::filesystem::path& folder) {
  std::vector<bool> taken;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const long counter = counter_of(it->path().filename().native());
    if (counter >= 0) mark_taken(taken, static_cast<std::size_t>(counter));
  }
  return taken;
}

// The names known to be taken in one folder: its listing, and names found
// taken since. It holds only while the folder's removal watch reports
// nothing: new entries need no report, since every free-looking name is
// confirmed on the file system anyway. Copies being written leave the folder
// under their staging names; those departures take no output name away.
struct TakenNames {
  std::filesystem::path folder;
  std::unique_ptr<platform::RemovalWatch> watch;
  std::vector<bool> taken;
};

std::mutex taken_names_mutex;
std::optional<TakenNames> taken_names;  // the folder named last

// The known-taken names of `folder` at this moment: the kept ones while they
// still hold, else a fresh listing (kept for the next call when watchable).
std::vector<bool>& current_taken_names(const std::filesystem::path& folder,
                                       std::vector<bool>& unkept) {
  if (taken_names && taken_names->folder == folder &&
      !taken_names->watch->may_have_lost_entries(folder))
    return taken_names->taken;
  taken_names.reset();
  // Watching begins before the listing, so that no removal falls between.
  auto watch = std::make_unique<platform::RemovalWatch>(folder, is_staging_name);
  std::vector<bool> listed = listed_counters(folder);
  if (!watch->reliable()) {
    unkept = std::move(listed);
    return unkept;
  }
  taken_names.emplace(TakenNames{folder, std::move(watch), std::move(listed)});
  return taken_names->taken;
}

// The counter of the first free output name in target_dir from `first` on.
// One listing replaces a test per taken name: a folder of n copies would
// otherwise cost n existence tests for every new file, and the listing is
// kept while the folder loses no entry. A name known taken is skipped; a name
// not known taken is still confirmed on the file system, which alone decides
// (a case-insensitive file system, an entry made since).
std::size_t first_free_counter(const std::filesystem::path& target_dir, std::size_t first) {
  std::vector<bool> unkept;
  std::vector<bool>& taken = current_taken_names(target_dir, unkept);
  for (std::size_t counter = first;; ++counter) {
    if (counter < taken.size() && taken[counter]) continue;
    const std::filesystem::path candidate = target_dir / output_name(counter);
    std::error_code ec;
    // Any entry counts, a folder or a dangling link included.
    if (std::filesystem::symlink_status(candidate, ec).type() == std::filesystem::file_type::not_found)
      return counter;
    // A name that cannot be tested (no permission, a path too long) is no
    // free name, and neither would the next one be.
    if (ec) throw std::filesystem::filesystem_error("Cannot test the output name", candidate, ec);
    mark_taken(taken, counter);
  }
}

// Records in the kept listing that `counter` is taken now in `folder`.
void remember_taken(const std::filesystem::path& folder, std::size_t counter) {
  if (taken_names && taken_names->folder == folder) mark_taken(taken_names->taken, counter);
}

}  // namespace

std::string output_name(std::size_t counter) {
  char name[40];
  std::snprintf(name, sizeof name, "IMG_%03zu.dcm", counter);
  return name;
}

std::filesystem::path next_output_path(const std::filesystem::path& target_dir) {
  std::lock_guard<std::mutex> lock(taken_names_mutex);
  return target_dir / output_name(first_free_counter(target_dir, 0));
}

std::filesystem::path move_to_free_output_name(const std::filesystem::path& staged,
                                               const std::filesystem::path& target_dir,
                                               RenameNoReplace rename_no_replace) {
  std::lock_guard<std::mutex> lock(taken_names_mutex);
  std::size_t counter = first_free_counter(target_dir, 0);
  for (;;) {
    const std::filesystem::path target = target_dir / output_name(counter);
    bool refused = false;
    try {
      rename_no_replace(staged, target);
    } catch (const std::filesystem::filesystem_error& error) {
      if (error.code() != std::errc::file_exists) throw;
      refused = true;
    }
    remember_taken(target_dir, counter);
    if (!refused) return target;
    // Another writer took the name since its test. The refusal is the truth:
    // the search goes on after it, so that name is never tried again even
    // where a test cannot see the entry.
    counter = first_free_counter(target_dir, counter + 1);
  }
}

}  // namespace fileops
