/*
 * Ties one application object to one toolkit session, from start-up to clean-up.
 */
#include "ui/launch_gui.h"

#include "ui/gui_lifetime.h"
#include "ui/varnox_app.h"

namespace varnox {

void launchGUI(const std::filesystem::path& input_dir, const std::filesystem::path& output_dir,
               bool silent_fail, bool clear_files, bool clear_files_on_close, bool dev) {
  // A throw from start() skips run(), yet the session's destructor still cleans up.
  ui::ToolkitSession gui(new ui::Varnox(input_dir, output_dir, silent_fail, clear_files,
                                        clear_files_on_close, dev));
  gui.start();
  gui.run();
}

}  // namespace varnox
