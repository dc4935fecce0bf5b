#include "server/duplicate_check.h"

#include <ostream>
#include <stdexcept>

namespace server {

namespace {

// Clears the re-entrance flag however the check ends.
class InProgress {
 public:
  explicit InProgress(bool& flag) : flag_(flag) { flag_ = true; }
  ~InProgress() { flag_ = false; }
  InProgress(const InProgress&) = delete;
  InProgress& operator=(const InProgress&) = delete;

 private:
  bool& flag_;
};

std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The printed texts are diagnostics: a path whose bytes are not UTF-8 (a
// folder named in a legacy encoding) is printed with U+FFFD in their place
// instead of ending the check.
std::string printable(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

nlohmann::ordered_json paths_json(const std::vector<std::filesystem::path>& paths) {
  auto list = nlohmann::ordered_json::array();
  for (const auto& p : paths) list.push_back(utf8(p));
  return list;
}

}  // namespace

std::string hash_list_body(const std::vector<std::string>& hashes) {
  std::string body = "[";
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    if (i) body += ", ";
    body += nlohmann::json(hashes[i]).dump();
  }
  return body + "]";
}

TickOutcome check_image_hashes_tick(DuplicateCheckState state, std::ostream& out) {
  if (!state.login_success || state.image_hash_check_in_progress) return TickOutcome::Skipped;
  InProgress guard(state.image_hash_check_in_progress);

  std::vector<std::filesystem::path> to_check;
  for (const auto& [path, record] : state.file_detail_map)
    if (!state.file_duplicate_check.contains(path)) to_check.push_back(path);
  out << printable(paths_json(to_check)) << '\n';
  if (to_check.empty()) return TickOutcome::NothingToAsk;
  if (!state.rqst) throw std::logic_error("duplicate check without a session");

  // Files that share a pixel hash: the last one walked is asked for; the
  // others get their turn at later ticks.
  ui::OrderedMap<std::string, std::filesystem::path> hash_file_map;
  for (const auto& path : to_check) hash_file_map.set(state.file_detail_map.at(path).pixel_hash, path);
  std::vector<std::string> hashes;
  for (const auto& [hash, path] : hash_file_map) hashes.push_back(hash);

  HttpSession& session = *state.rqst;
  session.set_header("X-CSRFToken", session.cookie("csrftoken"));
  const nlohmann::ordered_json answer =
      session.post_text(state.base_site_url + "/api/tarrin/check_image_hashes/", hash_list_body(hashes))
          .json();
  if (!answer.is_object())
    throw std::runtime_error("the duplicate check's answer is not a JSON object: " + answer.dump());
  for (const auto& [hash, verdict] : answer.items()) {
    const std::filesystem::path* path = hash_file_map.find(hash);
    if (!path) throw std::runtime_error("the duplicate check's answer names a hash not asked about: " + hash);
    state.file_duplicate_check.set(*path, verdict);
  }

  auto verdicts = nlohmann::ordered_json::object();
  for (const auto& [path, verdict] : state.file_duplicate_check) verdicts[utf8(path)] = verdict;
  out << printable(verdicts) << '\n';
  return TickOutcome::Asked;
}

}  // namespace server
