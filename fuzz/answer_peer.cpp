/*
 * Runs a small HTTP server on a background thread that gives the same kind of answer to whatever
 * it is asked. The constructor opens the listener and starts the thread, which serves one
 * connection at a time: it reads the request to its end, copies the current body and sends it.
 * That body is shared with the callers of set_body and guarded by the mutex, so a new body applies
 * to answers whose copy is taken afterwards.
 */
#include "fuzz/answer_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace fuzzsupport {

namespace {

bool send_all(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may accept only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
    // closed by the client into an error return instead of a SIGPIPE that would end the process.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads more bytes onto `buffer`; false at the end of the connection.
bool read_more(int fd, std::string& buffer) {
  char chunk[65536];
  const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
  if (n <= 0) return false;
  buffer.append(chunk, static_cast<std::size_t>(n));
  return true;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

AnswerPeer::AnswerPeer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is left at 0, so the system picks a free one; getsockname then reports which.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("cannot listen on loopback");
  port_ = ntohs(address.sin_port);
  // Started last, since the thread uses listener_ at once.
  thread_ = std::thread([this] { serve(); });
}

AnswerPeer::~AnswerPeer() {
  ::shutdown(listener_, SHUT_RDWR);
  ::close(listener_);
  // The thread uses mutex_ and body_, so it must end before they are destroyed.
  if (thread_.joinable()) thread_.join();
}

void AnswerPeer::set_body(std::string body) {
  std::lock_guard lock(mutex_);
  body_ = std::move(body);
}

void AnswerPeer::serve() {
  for (;;) {
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    handle(connection);
    ::close(connection);
  }
}

// One request, one answer, then the connection closes.
void AnswerPeer::handle(int connection) {
  std::string request;
  std::size_t head_end;
  while ((head_end = request.find("\r\n\r\n")) == std::string::npos)
    if (!read_more(connection, request)) return;
  // Header names are case-insensitive, so the searches run on a lower-case copy; their leading
  // line feed ties a match to the start of a line.
  const std::string head = lower(request.substr(0, head_end));
  // The reads that completed the head may already have brought part of the body.
  std::string body = request.substr(head_end + 4);
  if (head.find("\nexpect: 100-continue") != std::string::npos &&
      !send_all(connection, "HTTP/1.1 100 Continue\r\n\r\n"))
    return;
  if (const auto at = head.find("\ncontent-length:"); at != std::string::npos) {
    const std::size_t wanted = std::stoul(head.substr(at + 16));
    while (body.size() < wanted)
      if (!read_more(connection, body)) return;
  } else if (head.find("\ntransfer-encoding: chunked") != std::string::npos) {
    // The second test covers an empty body, which starts directly with the closing chunk.
    while (body.find("\r\n0\r\n\r\n") == std::string::npos && body.rfind("0\r\n\r\n", 0) != 0)
      if (!read_more(connection, body)) return;
  }
  std::string answer_body;
  {
    // Copying under the lock keeps a slow send from blocking set_body.
    std::lock_guard lock(mutex_);
    answer_body = body_;
  }
  send_all(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                       "Set-Cookie: csrftoken=fuzztoken; Path=/\r\nConnection: close\r\n"
                       "Content-Length: " + std::to_string(answer_body.size()) + "\r\n\r\n" + answer_body);
}

}  // namespace fuzzsupport
