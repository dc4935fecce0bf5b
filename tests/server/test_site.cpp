/*
 * Runs the test site as a child Python process and steers it over HTTP. The constructor passes the
 * credentials and a nonce through the environment, starts the process and returns once a ping
 * answers with that nonce; the destructor ends it. Control methods wrap requests under
 * /test-control/, while logged_in_session goes through the real login. Callers of instance share
 * one process.
 */
#include "tests/server/test_site.h"

#include "server/login.h"

#include <blake3.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace servertest {

namespace {

// Each byte gives two digits, high half first: 0xaf becomes "af", and 16 bytes give 32 characters.
std::string random_hex(std::size_t bytes) {
  std::random_device device;
  std::string text;
  static const char* digits = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes; ++i) {
    const unsigned value = device() & 0xff;
    text += digits[value >> 4];
    text += digits[value & 0xf];
  }
  return text;
}

}  // namespace

TestSite::TestSite() : password_(random_hex(16)), nonce_(random_hex(8)) {
  const std::string log = (data_ / "site.log").string();
  const std::string script = std::string(VARNOX_TEST_SITE_DIR) + "/run_site.py";
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  env_strings.push_back("VARNOX_SITE_USER=" + username_);
  env_strings.push_back("VARNOX_SITE_PASSWORD=" + password_);
  env_strings.push_back("VARNOX_SITE_NONCE=" + nonce_);
  env_strings.push_back("PYTHONDONTWRITEBYTECODE=1");
  std::vector<char*> envp;
  // Pointers are taken only once the vector is complete, since growth moves the strings and could
  // leave earlier pointers dangling.
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // The port has to match kSiteUrl, and the interpreter needs its full path because posix_spawn
  // does not search PATH.
  std::vector<std::string> args = {"/usr/bin/python3", script, "--port", "8000", "--data",
                                   data_.path().string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // A site of an earlier test program may still be letting go of the port.
  for (int start = 0; start < 40; ++start) {
    spawn(argv, envp, log);
    if (wait_until_up(log)) return;
    // Only a busy port is worth another try, up to 40 starts with 250 ms between them, about 10
    // seconds of pauses. Any other early exit leaves the loop and throws with the log.
    if (testsupport::read_bytes(log).find("port is already in use") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  throw std::runtime_error("the test site did not start:\n" + testsupport::read_bytes(log));
}

void TestSite::spawn(std::vector<char*>& argv, std::vector<char*>& envp, const std::string& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Truncating gives each start an empty log, so a port message of an earlier start is not read
  // again. Standard output is opened first because the actions run in order and the next one
  // copies it to standard error.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start /usr/bin/python3 for the test site");
}

bool TestSite::wait_until_up(const std::string& log) {
  // This run's site knows the nonce; another one on the port would not.
  server::HttpLimits quick{2, 1, 5};
  for (int attempt = 0; attempt < 600; ++attempt) {
    int status = 0;
    // With WNOHANG this returns 0 while the child runs and its pid once it has ended. The child is
    // then reaped, so pid_ goes back to -1 to keep the destructor from signalling a number the
    // system may reuse.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    try {
      server::HttpSession probe(quick);
      if (probe.get(std::string(kSiteUrl) + "/test-control/ping").body == nonce_) return true;
    } catch (const server::NetworkError&) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  throw std::runtime_error("the test site did not answer:\n" + testsupport::read_bytes(log));
}

TestSite::~TestSite() {
  // kill with -1 would signal every process the user may reach, so a site that is not running is
  // skipped. Waiting after the signal reaps the child.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

TestSite& TestSite::instance() {
  // Built on the first call; if the constructor throws, the next call tries again.
  static TestSite site;
  return site;
}

nlohmann::json TestSite::control_get(const std::string& what) const {
  server::HttpSession session;
  const auto answer = session.get(std::string(kSiteUrl) + "/test-control/" + what);
  if (answer.status != 200) throw std::runtime_error("test-control/" + what + ": " + answer.body);
  return nlohmann::json::parse(answer.body);
}

void TestSite::control_post(const std::string& what, const nlohmann::json& body) const {
  server::HttpSession session;
  const auto answer = session.post_text(std::string(kSiteUrl) + "/test-control/" + what, body.dump());
  if (answer.status != 200) throw std::runtime_error("test-control/" + what + ": " + answer.body);
}

void TestSite::reset() { control_post("reset", nlohmann::json::object()); }

void TestSite::set_faults(const std::string& endpoint, const nlohmann::json& faults) {
  control_post("faults", {{"endpoint", endpoint}, {"faults", faults}});
}

void TestSite::set_page(const std::string& name, const std::string& html) {
  // The nested braces form a JSON object, for example {"home": "<p>Hi</p>"}, not an array.
  control_post("pages", {{name, html}});
}

nlohmann::json TestSite::received() const { return control_get("requests"); }

nlohmann::json TestSite::received_at(const std::string& path) const {
  auto all = received();
  // The match is exact, so "/" does not pick up "/accounts/login/", and the order is kept.
  auto selected = nlohmann::json::array();
  for (auto& entry : all)
    if (entry["path"] == path) selected.push_back(entry);
  return selected;
}

nlohmann::json TestSite::images() const { return control_get("images"); }

std::shared_ptr<server::HttpSession> TestSite::logged_in_session(server::HttpLimits limits) const {
  auto attempt = server::attempt_login(kSiteUrl, username_, password_, limits);
  if (!attempt.success) throw std::runtime_error("the test user could not log in");
  return attempt.session;
}

std::string pixel_hash_of(const std::filesystem::path& dicom_file) {
  DcmFileFormat format;
  if (format.loadFile(dicom_file.string().c_str()).bad())
    throw std::runtime_error("cannot read " + dicom_file.string());
  // The dataset owns the element, so it and its bytes are valid only while format lives.
  DcmElement* element = nullptr;
  if (format.getDataset()->findAndGetElement(DCM_PixelData, element).bad() || !element)
    throw std::runtime_error("no PixelData in " + dicom_file.string());
  Uint8* bytes = nullptr;
  element->getUint8Array(bytes);
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  blake3_hasher_update(&hasher, bytes, element->getLength());
  uint8_t digest[BLAKE3_OUT_LEN];
  blake3_hasher_finalize(&hasher, digest, BLAKE3_OUT_LEN);
  std::string hex;
  static const char* digits = "0123456789abcdef";
  for (uint8_t b : digest) {
    hex += digits[b >> 4];
    hex += digits[b & 0xf];
  }
  return hex;
}

}  // namespace servertest
