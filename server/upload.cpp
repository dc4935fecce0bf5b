#include "server/upload.h"

#include "base/logging.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace server {

namespace {

std::unique_ptr<std::ifstream> open_for_upload(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as they are; text mode would translate line ends on Windows.
  auto stream = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!stream->is_open())
    throw std::runtime_error("cannot open " + path.string() + " for upload: " + std::strerror(errno));
  return stream;
}

// The two arrays of a successful answer, appended to the lists.
void collect(const HttpResponse& answer, UploadLists& lists) {
  // The body is const, and operator[] on a const JSON object must not be given a missing key, so
  // contains is asked first.
  const nlohmann::ordered_json body = answer.json();
  if (!body.is_object() || !body.contains("uploaded") || !body["uploaded"].is_array() ||
      !body.contains("duplicates") || !body["duplicates"].is_array())
    throw std::runtime_error("the upload answer lacks the arrays \"uploaded\" and \"duplicates\": " +
                             answer.body);
  for (const auto& item : body["uploaded"]) lists.uploaded.push_back(item);
  for (const auto& item : body["duplicates"]) lists.duplicates.push_back(item);
}

std::string list_text(const std::vector<nlohmann::ordered_json>& list) {
  // The vector becomes a JSON array, so an empty list prints as [].
  return nlohmann::ordered_json(list).dump();
}

}  // namespace

std::vector<std::vector<std::filesystem::path>> chunk_files(const ui::FileMap& files) {
  std::vector<std::vector<std::filesystem::path>> batches;
  for (const auto& [path, hash] : files) {
    // Opens a batch for the first file and whenever the last one is full: 23 files give batches of
    // 10, 10 and 3, and an empty map gives none.
    if (batches.empty() || batches.back().size() == kUploadBatchSize) batches.emplace_back();
    batches.back().push_back(path);
  }
  return batches;
}

HttpResponse upload_files(HttpSession& rqst, const std::string& base_site_url,
                          const std::vector<std::filesystem::path>& batch) {
  // Read again for every request, a retry included, so the header follows the cookie the session
  // holds now.
  rqst.set_header("X-CSRFToken", rqst.cookie("csrftoken"));
  // Owns the open files while parts holds bare pointers to them. The unique_ptr keeps each
  // stream's address fixed as the vector grows, and both vectors must outlive post_files.
  std::vector<std::unique_ptr<std::ifstream>> streams;
  std::vector<FilePart> parts;
  for (const auto& path : batch) {
    streams.push_back(open_for_upload(path));
    parts.push_back({"files", path, streams.back().get()});
  }
  HttpResponse answer = rqst.post_files(base_site_url + "/api/tarrin/upload_dicom", parts);
  varnox::log_debug("Resp: {}", answer.short_text());
  varnox::log_debug(answer.body);
  return answer;
}

UploadLists upload(HttpSession& rqst, const std::string& base_site_url, const ui::FileMap& files,
                   const ProgressScope& progress, std::ostream& out) {
  varnox::log_debug("Upload files");
  // Every listed file must open before anything is sent; each is closed at
  // once, so that a list longer than the open-file limit can still go.
  for (const auto& [path, hash] : files) open_for_upload(path);
  const auto chunked_files = chunk_files(files);

  UploadLists lists;
  progress(chunked_files.size(), kUploadProgressText, [&](const auto& update) {
    for (std::size_t n = 0; n < chunked_files.size(); ++n) {
      // Reported before the batch is sent: three batches give 0, 1 and 2.
      update(n);
      varnox::log_debug("n: {}", n);
      HttpResponse answer = upload_files(rqst, base_site_url, chunked_files[n]);
      if (answer.status == 200) {
        collect(answer, lists);
        continue;
      }
      varnox::log_debug("n: {} fail", n);
      // The files are opened anew, so the retry sends them from their start. An exception is not
      // retried; it ends the whole upload.
      answer = upload_files(rqst, base_site_url, chunked_files[n]);
      if (answer.status == 200) collect(answer, lists);
    }
  });
  out << list_text(lists.uploaded) << '\n' << list_text(lists.duplicates) << '\n';
  return lists;
}

std::string upload_complete_text(std::size_t uploaded, std::size_t duplicates) {
  return "Files uploaded: " + std::to_string(uploaded) +
         "\nDuplicate files (not uploaded): " + std::to_string(duplicates);
}

}  // namespace server
