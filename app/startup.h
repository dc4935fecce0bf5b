#pragma once
#include <filesystem>

namespace varnox {

// The program's start, in order: standard streams, codecs, the run's engine,
// the log sinks, "Starting", the command line. Returns the exit status; an
// error that escapes is written with its stack trace to standard error and
// gives status 1.
int start(int argc, char** argv, const std::filesystem::path& application_path);

}  // namespace varnox
