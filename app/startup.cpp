/*
 * Brings the process up and hands over to the command line. The catch writes to standard error and
 * not to the logger, because the failure may come before the log file's sink exists.
 */
#include "app/startup.h"

#include "app/command_line.h"
#include "app/log_sinks.h"
#include "base/error_wrapper.h"
#include "base/logging.h"
#include "fileops/anonymize.h"
#include "fileops/codecs.h"
#include "platform/platform.h"

#include <iostream>

namespace varnox {

int start(int argc, char** argv, const std::filesystem::path& application_path) {
  platform::open_missing_std_streams();
  try {
    fileops::register_codecs();
    fileops::create_anonymizer();
    logger();
    add_console_sink();
    add_file_sink(application_path);
    log_debug("Starting");
    return run_command_line(argc, argv);
  } catch (...) {
    std::cerr << describe_current_error() << std::endl;
    return 1;
  }
}

}  // namespace varnox
