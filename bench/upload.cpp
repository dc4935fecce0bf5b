// The upload on its own: log in to the site and send every *.dcm file of the
// folder, in name order, in the upload's batches of ten, through the same
// session code the window uses.
// Usage: VARNOX_BENCH_SITE_PASSWORD=... bench_upload SITE_URL USER FOLDER
#include "server/login.h"
#include "server/upload.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <sstream>
#include <vector>

int main(int argc, char** argv) {
  const char* password = std::getenv("VARNOX_BENCH_SITE_PASSWORD");
  if (argc != 4 || !password) {
    std::fprintf(stderr, "usage: VARNOX_BENCH_SITE_PASSWORD=... %s SITE_URL USER FOLDER\n", argv[0]);
    return 2;
  }
  try {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(argv[3]))
      if (entry.path().extension() == ".dcm") paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    ui::FileMap files;
    for (const auto& path : paths) files.set(path, "");

    const server::LoginAttempt login = server::attempt_login(argv[1], argv[2], password);
    if (!login.success) {
      std::fprintf(stderr, "the site refused the login\n");
      return 1;
    }
    const server::ProgressScope no_display = [](std::size_t, const std::string&, const auto& body) {
      body([](std::size_t) {});
    };
    std::ostringstream lists;
    const server::UploadLists answer = server::upload(*login.session, argv[1], files, no_display, lists);
    std::printf("%zu uploaded, %zu duplicates\n", answer.uploaded.size(), answer.duplicates.size());
    return answer.uploaded.size() + answer.duplicates.size() == files.size() ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "upload failed: %s\n", error.what());
    return 1;
  }
}
