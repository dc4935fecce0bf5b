#pragma once
// The Django test site, run by the tests on 127.0.0.1:8000 with a user whose
// password is made fresh for every run, and the controls the tests use to
// make it fail or to see what it received.
#include "server/http_session.h"
#include "tests/support/synthetic_dicom.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace servertest {

inline constexpr const char* kSiteUrl = "http://127.0.0.1:8000";

class TestSite {
 public:
  // Starts the site and waits until it answers; throws with the site's
  // output when it cannot start (port 8000 taken, Django missing).
  TestSite();
  ~TestSite();
  TestSite(const TestSite&) = delete;
  TestSite& operator=(const TestSite&) = delete;

  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }

  // Forgets stored images, scripted faults, page overrides and the request
  // record, and lets go of any request held by a "hang" fault.
  void reset();
  // The next requests to `endpoint` ("login", "home", "check", "upload")
  // take these faults in turn: "500", "hang", "close", "badjson", "ok", or
  // {"status": n, "body": text} for a canned answer.
  void set_faults(const std::string& endpoint, const nlohmann::json& faults);
  // Replaces the page after login ("home") or the login form ("login", GET only).
  void set_page(const std::string& name, const std::string& html);
  // What the site received, oldest first, and what it holds.
  nlohmann::json received() const;
  nlohmann::json received_at(const std::string& path) const;
  nlohmann::json images() const;

  // A session logged in as the test user.
  std::shared_ptr<server::HttpSession> logged_in_session(server::HttpLimits limits = {}) const;

  // The site, for tests that need it; started once per test program.
  static TestSite& instance();

 private:
  nlohmann::json control_get(const std::string& what) const;
  void control_post(const std::string& what, const nlohmann::json& body) const;
  void spawn(std::vector<char*>& argv, std::vector<char*>& envp, const std::string& log);
  // True once the site answers; false when it stopped at start.
  bool wait_until_up(const std::string& log);

  testsupport::TempDir data_;
  std::string username_ = "radiographer";
  std::string password_;
  std::string nonce_;
  pid_t pid_ = -1;
};

// The pixel hash the site keys an image by: BLAKE3 of the raw PixelData bytes.
std::string pixel_hash_of(const std::filesystem::path& dicom_file);

}  // namespace servertest
