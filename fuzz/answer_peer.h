#pragma once
// A loopback HTTP peer that answers every request with the bytes it was last
// given, so that arbitrary bytes reach the site-answer code as a real answer
// through the real session. Every answer sets the "csrftoken" cookie.
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace fuzzsupport {

class AnswerPeer {
 public:
  AnswerPeer();
  ~AnswerPeer();
  AnswerPeer(const AnswerPeer&) = delete;
  AnswerPeer& operator=(const AnswerPeer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The body of the following answers (status 200, JSON).
  void set_body(std::string body);

 private:
  void serve();
  void handle(int connection);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::string body_;
  std::thread thread_;
};

}  // namespace fuzzsupport
