// Arbitrary bytes as the site's answer to the duplicate check, received by a
// real session from a loopback peer and stored by the check's own code.
#include "fuzz/answer_peer.h"
#include "server/duplicate_check.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <sstream>

namespace {

struct Fixture {
  fuzzsupport::AnswerPeer peer;
  server::HttpSession session;
  ui::FileDetailMap details;
  Fixture() {
    // The seeds' answers name these hashes.
    for (const char* name : {"a", "b", "c"}) {
      ui::FileDetailRecord record;
      record.pixel_hash = std::string(64, name[0]);
      details.set(std::string("/watch/IMG_") + name + ".dcm", record);
    }
    session.get(peer.url() + "/");  // takes the csrftoken cookie
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  fixture.peer.set_body(std::string(reinterpret_cast<const char*>(data), size));
  ui::VerdictMap verdicts;
  bool in_progress = false;
  std::ostringstream out;
  const std::string url = fixture.peer.url();
  try {
    server::check_image_hashes_tick({url, true, &fixture.session, fixture.details, verdicts, in_progress}, out);
  } catch (const std::exception&) {
  }
  // The flag is cleared on every way out; verdicts are only for listed files.
  if (in_progress) std::abort();
  for (const auto& [path, verdict] : verdicts)
    if (!fixture.details.find(path)) std::abort();
  return 0;
}
