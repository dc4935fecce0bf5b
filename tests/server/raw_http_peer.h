#pragma once
// A tiny HTTP peer on a loopback port that records each request's raw bytes
// and answers with what the test scripted, so that the exact wire format of
// the session's requests can be checked.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace servertest {

struct RawAnswer {
  std::string bytes;           // the whole answer, status line included
  bool close_silently = false; // drop the connection without answering
  bool never_answer = false;   // read the request, then say nothing
};

RawAnswer answer(int status, const std::string& body, const std::vector<std::string>& headers = {});

class RawHttpPeer {
 public:
  // Answers the n-th request with answers[n]; later requests get 200 "ok".
  explicit RawHttpPeer(std::vector<RawAnswer> answers = {});
  ~RawHttpPeer();
  RawHttpPeer(const RawHttpPeer&) = delete;
  RawHttpPeer& operator=(const RawHttpPeer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path = "/") const;
  // The raw requests received so far (head and body).
  std::vector<std::string> requests() const;

 private:
  void serve();
  void handle(int connection);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::vector<RawAnswer> answers_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<int> held_;  // connections kept open without an answer
  bool stopping_ = false;
  std::thread thread_;
};

// The head of a raw request split into lines; the body after the blank line.
std::vector<std::string> head_lines(const std::string& request);
std::string body_of(const std::string& request);
bool has_header(const std::string& request, const std::string& name);
std::string header_value(const std::string& request, const std::string& name);

}  // namespace servertest
