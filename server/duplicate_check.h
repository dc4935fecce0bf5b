#pragma once
// One tick of the periodic duplicate check: ask the site about the pixel
// hashes of cached files that have no verdict yet and store its answers.
#include "server/http_session.h"
#include "server/shared_state.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace server {

struct DuplicateCheckState {
  const std::string& base_site_url;
  bool login_success;
  HttpSession* rqst;                      // the logged-in session; unused before login
  const ui::FileDetailMap& file_detail_map;
  ui::VerdictMap& file_duplicate_check;
  bool& image_hash_check_in_progress;
};

enum class TickOutcome {
  Skipped,       // not logged in, or a check is under way
  NothingToAsk,  // every cached file has a verdict: no request
  Asked,         // the site answered; the list should be rebuilt
};

// The request body: a JSON array written with ", " between its elements.
std::string hash_list_body(const std::vector<std::string>& hashes);

// Runs one tick. The flag is cleared on every way out, so a failed check is
// tried again at the next tick; verdicts stored before an error stay.
// Throws on a network failure, a session without "csrftoken", an answer that
// is not a JSON object, or a name in it that was not asked about.
// `out` gets the set of paths asked about and, after the answer, the verdicts.
TickOutcome check_image_hashes_tick(DuplicateCheckState state, std::ostream& out);

}  // namespace server
