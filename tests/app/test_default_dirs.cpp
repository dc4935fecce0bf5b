/*
 * Checks the platform's default folders, above all that the output folder does not lie inside the
 * input folder.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(DefaultDirs, WatchFolderIsItsOwnFolderOutsideTheInputFolder) {
#ifdef _WIN32
  EXPECT_EQ(platform::default_input_dir(), fs::path("C:\\Temp\\"));
  EXPECT_EQ(platform::default_output_dir(), fs::path("C:\\temp_upload\\"));
#else
  const fs::path input = platform::default_input_dir();
  const fs::path output = platform::default_output_dir();
  EXPECT_EQ(input, fs::temp_directory_path());
  EXPECT_EQ(output.filename(), "temp_upload");
  // For input /tmp, /var/temp_upload gives ../var/temp_upload and passes, while /tmp/temp_upload
  // gives temp_upload and fails.
  const auto rel = fs::weakly_canonical(output).lexically_relative(fs::weakly_canonical(input));
  EXPECT_TRUE(rel.empty() || *rel.begin() == "..") << output << " lies inside " << input;
#endif
}

}  // namespace
