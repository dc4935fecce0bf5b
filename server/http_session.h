#pragma once
// A cookie-keeping HTTP session over libcurl: the site's cookies and a few
// session-wide headers go with every call; redirects are followed and the
// cookies set on the way are kept. HTTPS always verifies the peer and host.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace server {

// No answer at all: no connection, a name that does not resolve, a failed
// TLS handshake, or a call that ran out of its time limits.
class NetworkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The session holds no cookie of the name asked for.
class CookieNotFound : public std::out_of_range {
 public:
  explicit CookieNotFound(const std::string& name)
      : std::out_of_range("the session has no cookie \"" + name + "\""), name_(name) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// Time limits of every call. There is no overall limit: a slow transfer
// that keeps moving is never cut, only one that stalls.
struct HttpLimits {
  // Name lookup, TCP connect and TLS handshake together.
  long connect_timeout_seconds = 20;
  // A call fails when fewer than stall_bytes_per_second move (either way)
  // on average over stall_seconds.
  long stall_bytes_per_second = 1;
  long stall_seconds = 120;
};

struct HttpResponse {
  long status = 0;
  std::string body;  // the bytes of the last answer of a redirect chain

  // The body parsed as JSON, names in the order the site sent them.
  // Throws nlohmann::json::parse_error when the body is not JSON.
  nlohmann::ordered_json json() const;
  // A short text form that shows the status: "<Response [200]>".
  std::string short_text() const;
};

// One part of a multipart POST: the field name, the file's path (its last
// component becomes the part's file name) and the open file, sent from its
// current position to its end.
struct FilePart {
  std::string field;
  std::filesystem::path path;
  std::istream* stream = nullptr;
};

class HttpSession {
 public:
  explicit HttpSession(HttpLimits limits = {});
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  // Sent with every later call; setting a name again replaces its value.
  void set_header(const std::string& name, const std::string& value);
  // The value of a session-wide header; std::out_of_range when unset.
  const std::string& header(const std::string& name) const;

  // The value of the session's cookie of that name; CookieNotFound when none.
  std::string cookie(const std::string& name) const;

  HttpResponse get(const std::string& url);
  // application/x-www-form-urlencoded, fields in the given order.
  HttpResponse post_form(const std::string& url,
                         const std::vector<std::pair<std::string, std::string>>& fields);
  // The text as the raw body; the request names no content type.
  HttpResponse post_text(const std::string& url, const std::string& text);
  // multipart/form-data, one part per entry in order, no part content type.
  HttpResponse post_files(const std::string& url, const std::vector<FilePart>& parts);

 private:
  struct Curl;
  struct Request;
  HttpResponse perform(Request& request, const std::string& url);

  std::unique_ptr<Curl> curl_;
  HttpLimits limits_;
  std::vector<std::pair<std::string, std::string>> headers_;
};

}  // namespace server
