/*
 * Runs a scripted HTTP server on a loopback port and offers helpers that take a raw request apart.
 * The constructor binds and listens, then starts one thread that accepts connections in turn,
 * reads a request from each, stores it and sends the answer at the same position in the script.
 * The mutex guards the stored requests, the held connections and the stop flag, which the server
 * thread shares with the test's thread. The destructor raises the flag, wakes the thread and joins
 * it before it closes the sockets.
 */
#include "tests/server/raw_http_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>

namespace servertest {

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// send may take only part of the bytes, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a client that has hung up into an error return instead of a SIGPIPE that would end the
// test program.
void send_all(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// Reads one request: the head, then as many body bytes as Content-Length says.
std::string read_request(int fd) {
  std::string data;
  char buffer[65536];
  std::size_t head_end = std::string::npos;
  std::size_t wanted = 0;
  for (;;) {
    if (head_end == std::string::npos) {
      head_end = data.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        const std::string length = header_value(data.substr(0, head_end + 4), "Content-Length");
        // The total size to wait for, counted from the first byte. With "POST / HTTP/1.1",
        // "Content-Length: 2" and the body "[]", head_end is 34 and wanted is 34 + 4 + 2 = 40.
        // Without the header the request ends at the blank line.
        wanted = head_end + 4 + (length.empty() ? 0 : std::stoul(length));
      }
    }
    if (head_end != std::string::npos && data.size() >= wanted) return data;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // A client that closes early or a read error ends the request with whatever has come in so
    // far.
    if (n <= 0) return data;
    data.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

RawAnswer answer(int status, const std::string& body, const std::vector<std::string>& headers) {
  std::ostringstream out;
  out << "HTTP/1.1 " << status << " Scripted\r\n";
  for (const auto& h : headers) out << h << "\r\n";
  out << "Content-Length: " << body.size() << "\r\nConnection: close\r\n\r\n" << body;
  return {out.str()};
}

RawHttpPeer::RawHttpPeer(std::vector<RawAnswer> answers) : answers_(std::move(answers)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname reads it back below.
  address.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0)
    throw std::runtime_error("cannot listen on loopback");
  socklen_t size = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  // Started last, because serve() uses the listener. Clients that connect before the thread runs
  // wait in the listen queue.
  thread_ = std::thread([this] { serve(); });
}

RawHttpPeer::~RawHttpPeer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ::shutdown(listener_, SHUT_RDWR);
  // The flag is set before the shutdown, so the woken poll finds it. Only after the join is held_
  // free of the other thread.
  thread_.join();
  ::close(listener_);
  for (int fd : held_) ::close(fd);
}

std::string RawHttpPeer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> RawHttpPeer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void RawHttpPeer::serve() {
  for (;;) {
    pollfd watch{listener_, POLLIN, 0};
    ::poll(&watch, 1, -1);
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    handle(connection);
  }
}

void RawHttpPeer::handle(int connection) {
  // One request per connection: every scripted answer closes it.
  const std::string request = read_request(connection);
  RawAnswer reply;
  {
    std::lock_guard lock(mutex_);
    const std::size_t index = requests_.size();
    // Stored before anything is sent, so a client that has its answer finds its request in
    // requests().
    requests_.push_back(request);
    reply = index < answers_.size() ? answers_[index] : answer(200, "ok");
    if (reply.never_answer) {
      // The socket stays open until the destructor, and the thread goes on to the next connection.
      held_.push_back(connection);
      return;
    }
  }
  if (!reply.close_silently) send_all(connection, reply.bytes);
  ::shutdown(connection, SHUT_RDWR);
  ::close(connection);
}

std::vector<std::string> head_lines(const std::string& request) {
  std::vector<std::string> lines;
  const std::string head = request.substr(0, request.find("\r\n\r\n"));
  std::size_t start = 0;
  // Runs at least once, so even an empty request gives one (empty) line and element 0 exists.
  while (start <= head.size()) {
    const std::size_t end = head.find("\r\n", start);
    lines.push_back(head.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

std::string body_of(const std::string& request) {
  const std::size_t end = request.find("\r\n\r\n");
  return end == std::string::npos ? "" : request.substr(end + 4);
}

bool has_header(const std::string& request, const std::string& name) {
  // The colon belongs to the comparison, so "Content" does not match "Content-Length: 2".
  const std::string wanted = lower(name) + ":";
  for (const auto& line : head_lines(request))
    if (lower(line.substr(0, wanted.size())) == wanted) return true;
  return false;
}

std::string header_value(const std::string& request, const std::string& name) {
  const std::string wanted = lower(name) + ":";
  for (const auto& line : head_lines(request))
    if (lower(line.substr(0, wanted.size())) == wanted) {
      std::string value = line.substr(wanted.size());
      // A value of blanks alone becomes empty, since npos erases it all.
      value.erase(0, value.find_first_not_of(' '));
      return value;
    }
  return "";
}

}  // namespace servertest
