// Arbitrary bytes as the site's answer to an upload batch, received by a real
// session from a loopback peer and read by the upload's own code.
#include "fuzz/answer_peer.h"
#include "fuzz/support.h"
#include "server/upload.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <sstream>

namespace {

struct Fixture {
  fuzzsupport::AnswerPeer peer;
  server::HttpSession session;
  ui::FileMap files;
  Fixture() {
    const auto file = fuzzsupport::scratch_file("IMG_000.dcm");
    const std::uint8_t bytes[] = {'D', 'I', 'C', 'M'};
    fuzzsupport::write_file(file, bytes, sizeof bytes);
    files.set(file, "hash");
    session.get(peer.url() + "/");  // takes the csrftoken cookie
  }
  ~Fixture() { std::filesystem::remove(files.begin()->first); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  fixture.peer.set_body(std::string(reinterpret_cast<const char*>(data), size));
  int open = 0;
  const server::ProgressScope progress = [&](std::size_t, const std::string&, const auto& body) {
    ++open;
    struct Close {
      int& open;
      ~Close() { --open; }
    } close{open};
    body([](std::size_t) {});
  };
  std::ostringstream out;
  try {
    (void)server::upload(fixture.session, fixture.peer.url(), fixture.files, progress, out);
  } catch (const std::exception&) {
  }
  if (open != 0) std::abort();  // the progress display closes on every way out
  return 0;
}
