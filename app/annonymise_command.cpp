/*
 * Binds the command to the window: the arguments go on unchanged to the annonymise overload that
 * also takes an opener, and the opener passed here is a lambda that calls launchGUI.
 */
#include "app/annonymise_command.h"

#include "fileops/anonymize.h"
#include "ui/launch_gui.h"

namespace fileops {

std::optional<std::filesystem::path> annonymise(const std::filesystem::path& path,
                                                const std::filesystem::path& output_dir,
                                                bool run_gui, bool file_list, bool dev) {
  return annonymise(path, output_dir, run_gui, file_list, dev,
                    [](const std::filesystem::path& input_dir,
                       const std::filesystem::path& output_folder, bool dev_site) {
                      // Files already in the output folder survive the opening and go when the
                      // window closes.
                      varnox::launchGUI(input_dir, output_folder, /*silent_fail=*/true,
                                        /*clear_files=*/false, /*clear_files_on_close=*/true,
                                        dev_site);
                    });
}

}  // namespace fileops
