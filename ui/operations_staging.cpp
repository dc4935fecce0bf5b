#include "ui/operations_staging.h"

#include "base/logging.h"
#include "fileops/anonymize.h"
#include "fileops/output_naming.h"
#include "platform/platform.h"

#include <cstdio>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace ui {

namespace {

// Records where the files that an error left behind are waiting, then lets
// the error go on.
[[noreturn]] void rethrow_with_waiting(MovePlan::const_iterator first, MovePlan::const_iterator last) {
  if (first != last) {
    std::string names;
    for (auto it = first; it != last; ++it) names += (names.empty() ? "" : ", ") + it->first.string();
    try {
      // The user must fetch them: a warning, not a trace.
      varnox::log_warning("Files waiting outside the watch folder: " + names);
    } catch (...) {
    }
  }
  throw;
}

}  // namespace

fs::path make_staging_folder(const fs::path& parent) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (;;) {
    char name[40];
    std::snprintf(name, sizeof name, "varnox-reorder-%016llx",
                  static_cast<unsigned long long>(random()));
    const fs::path folder = parent / name;
    if (fs::create_directory(folder)) return folder;  // false: the name is taken
  }
}

MovePlan stage_in_order(const std::vector<fs::path>& files, const fs::path& staging,
                        const fs::path& watch_dir) {
  MovePlan plan;
  try {
    for (std::size_t i = 0; i < files.size(); ++i) {
      varnox::log_debug("--", files[i]);
      const std::string name = fileops::output_name(i);
      platform::rename_no_replace(files[i], staging / name);
      plan.emplace_back(staging / name, watch_dir / name);
    }
  } catch (...) {
    rethrow_with_waiting(plan.cbegin(), plan.cend());
  }
  return plan;
}

MovePlan stage_reanonymised(const std::vector<fs::path>& files, const fs::path& tempdir,
                            const fs::path& watch_dir) {
  // Each listed file is deleted once its copy is made, and the copies come
  // back by rename: across volumes they never could.
  if (!files.empty() && !platform::same_volume(tempdir, watch_dir))
    throw fs::filesystem_error("The temporary folder is on another volume than the watch folder",
                               tempdir, watch_dir,
                               std::make_error_code(std::errc::cross_device_link));
  MovePlan plan;
  try {
    for (const fs::path& file : files) {
      varnox::log_debug("--", file);
      const std::optional<fs::path> copy =
          fileops::annonymise(file, tempdir, /*run_gui=*/false, /*file_list=*/false,
                              /*dev=*/false, /*open_window=*/{});
      // annonymise has logged why; the file itself stays where it is.
      if (!copy) throw std::runtime_error("No new copy was made of " + file.string());
      fs::remove(file);
      plan.emplace_back(*copy, watch_dir / copy->filename());
    }
  } catch (...) {
    rethrow_with_waiting(plan.cbegin(), plan.cend());
  }
  return plan;
}

void carry_out(const MovePlan& plan) {
  auto step = plan.cbegin();
  try {
    for (; step != plan.cend(); ++step) {
      varnox::log_debug("**", step->first, step->second);
      platform::rename_no_replace(step->first, step->second);
    }
  } catch (...) {
    rethrow_with_waiting(step, plan.cend());
  }
}

}  // namespace ui
