// Temporary stand-in until the main window lands.
#include "app/launch_gui.h"

#include <stdexcept>

namespace varnox {

void launchGUI(const std::filesystem::path&, const std::filesystem::path&, bool, bool, bool, bool) {
  throw std::runtime_error("The main window is not built yet");
}

}  // namespace varnox
