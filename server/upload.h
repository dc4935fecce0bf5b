#pragma once
// The batched upload of every listed file, ten files to a request, with one
// retry of a batch whose answer is not 200.
#include "server/http_session.h"
#include "server/shared_state.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace server {

inline constexpr std::size_t kUploadBatchSize = 10;
inline constexpr const char* kUploadProgressText = "Uploading files (in batches)";

// Runs `body` inside the window's progress display of `total` steps and
// `text`; `body` is handed the display's update(n). The display must close
// on every way out of `body`, an error included.
using ProgressScope = std::function<void(
    std::size_t total, const std::string& text,
    const std::function<void(const std::function<void(std::size_t)>& update)>& body)>;

// What the site's answers listed, batch by batch.
struct UploadLists {
  std::vector<nlohmann::ordered_json> uploaded;
  std::vector<nlohmann::ordered_json> duplicates;
};

// The listed files in map order, cut into batches of at most ten.
std::vector<std::vector<std::filesystem::path>> chunk_files(const ui::FileMap& files);

// Sends one batch, each file from its start, through the session after
// copying its "csrftoken" cookie into X-CSRFToken; logs the answer.
HttpResponse upload_files(HttpSession& rqst, const std::string& base_site_url,
                          const std::vector<std::filesystem::path>& batch);

// The whole upload. Every listed file is first checked to open (and closed
// again), so that nothing is sent when one cannot; then each batch's files
// are open only while that batch is sent. Throws on an unreadable file, a
// network failure, a session without "csrftoken" or a 200 answer whose body
// lacks the arrays "uploaded" and "duplicates". `out` gets the two lists.
UploadLists upload(HttpSession& rqst, const std::string& base_site_url, const ui::FileMap& files,
                   const ProgressScope& progress, std::ostream& out);

// "Files uploaded: 7\nDuplicate files (not uploaded): 3"
std::string upload_complete_text(std::size_t uploaded, std::size_t duplicates);

}  // namespace server
