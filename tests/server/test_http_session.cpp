/*
 * Tests the HTTP session by the bytes it puts on the wire. Most tests script a RawHttpPeer, make
 * calls with one HttpSession and then compare the recorded requests and the session's cookies with
 * what is expected. The failure tests use a port nobody listens on, peers that drop or ignore the
 * request, and an openssl server with a self-signed certificate. A session keeps headers and
 * cookies between calls, so the order of calls within a test matters.
 */
#include "server/http_session.h"
#include "server/login.h"
#include "tests/server/raw_http_peer.h"
#include "tests/support/synthetic_dicom.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The process environment, handed on to the openssl processes started below.
extern char** environ;

namespace {

using server::HttpSession;
using servertest::answer;
using servertest::body_of;
using servertest::has_header;
using servertest::header_value;
using servertest::head_lines;
using servertest::RawAnswer;
using servertest::RawHttpPeer;

// Compares with the exact spelling of the name, unlike has_header, and counts repeats, which
// header_value would hide by returning the first.
int count_header(const std::string& request, const std::string& name) {
  int n = 0;
  for (const auto& line : head_lines(request))
    if (line.rfind(name + ":", 0) == 0) ++n;
  return n;
}

TEST(HttpSession, SessionHeadersGoWithEveryCallAndSettingAgainReplaces) {
  RawHttpPeer peer;
  HttpSession session;
  session.set_header("Referer", "http://127.0.0.1/first");
  session.get(peer.url("/a"));
  session.set_header("Referer", "http://127.0.0.1/second");
  // Set after the first call, so only the second request may carry it.
  session.set_header("X-CSRFToken", "tok");
  session.post_text(peer.url("/b"), "[]");
  const auto requests = peer.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(header_value(requests[0], "Referer"), "http://127.0.0.1/first");
  EXPECT_FALSE(has_header(requests[0], "X-CSRFToken"));
  // One line only: a second set_header call replaces the value and does not add another header.
  EXPECT_EQ(count_header(requests[1], "Referer"), 1);
  EXPECT_EQ(header_value(requests[1], "Referer"), "http://127.0.0.1/second");
  EXPECT_EQ(header_value(requests[1], "X-CSRFToken"), "tok");
  EXPECT_EQ(session.header("X-CSRFToken"), "tok");
}

TEST(HttpSession, RedirectsAreFollowedWithTheCookiesSetOnTheWay) {
  // A form POST answered 302 goes on as a GET, as a browser does, and the
  // cookie set by the redirect goes with it. The redirect's own page is not
  // part of the answer: the login judges the last page alone.
  RawHttpPeer peer({answer(302, "<button>Login</button>", {"Set-Cookie: sessionid=s1; Path=/; HttpOnly", "Location: /home"}),
                    answer(200, "<p>home</p>", {"Set-Cookie: csrftoken=c2; Path=/"})});
  HttpSession session;
  const auto response = session.post_form(peer.url("/login"), {{"username", "u"}});
  // The status and body come from the second answer; nothing of the 302 page may be mixed in.
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "<p>home</p>");
  const auto requests = peer.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(head_lines(requests[0])[0], "POST /login HTTP/1.1");
  EXPECT_EQ(head_lines(requests[1])[0], "GET /home HTTP/1.1");
  EXPECT_EQ(body_of(requests[1]), "");
  // At this point only the redirect has set a cookie; csrftoken arrives with the answer to this
  // very request.
  EXPECT_EQ(header_value(requests[1], "Cookie"), "sessionid=s1");
  EXPECT_EQ(session.cookie("sessionid"), "s1");
  EXPECT_EQ(session.cookie("csrftoken"), "c2");

  session.get(peer.url("/again"));
  // Both cookies go out now. They are looked up one by one because their order in the header is
  // not part of the test.
  const std::string cookies = header_value(peer.requests()[2], "Cookie");
  EXPECT_NE(cookies.find("sessionid=s1"), std::string::npos);
  EXPECT_NE(cookies.find("csrftoken=c2"), std::string::npos);
}

TEST(HttpSession, MissingCookieIsAnError) {
  RawHttpPeer peer({answer(200, "", {"Set-Cookie: other=1; Path=/"})});
  HttpSession session;
  // Asked before any call was made, and again after an answer that set a different cookie: both
  // end in the same error, not in an empty value.
  EXPECT_THROW(session.cookie("csrftoken"), server::CookieNotFound);
  session.get(peer.url());
  EXPECT_THROW(session.cookie("csrftoken"), server::CookieNotFound);
  EXPECT_EQ(session.cookie("other"), "1");
}

TEST(HttpSession, FormPostKeepsFieldOrderAndEscapesValues) {
  RawHttpPeer peer;
  HttpSession session;
  session.post_form(peer.url("/accounts/login/"), {{"username", "a b&c"},
                                                    {"password", "p=w%+ü"},
                                                    {"csrfmiddlewaretoken", "t0K"},
                                                    {"next", "/"},
                                                    {"empty", ""}});
  const std::string request = peer.requests().at(0);
  EXPECT_EQ(header_value(request, "Content-Type"), "application/x-www-form-urlencoded");
  // A blank becomes %20 and not a plus sign, and the letter ü becomes its two UTF-8 bytes, %C3%BC.
  // The empty field keeps its name and equals sign.
  EXPECT_EQ(body_of(request),
            "username=a%20b%26c&password=p%3Dw%25%2B%C3%BC&csrfmiddlewaretoken=t0K&next=%2F&empty=");
}

TEST(HttpSession, TextPostNamesNoContentType) {
  RawHttpPeer peer;
  HttpSession session;
  const std::string body = R"(["aa", "bb"])";
  session.post_text(peer.url("/api/"), body);
  const std::string request = peer.requests().at(0);
  EXPECT_EQ(head_lines(request)[0], "POST /api/ HTTP/1.1");
  // HTTP libraries tend to add a form content type to a POST by themselves, so its absence has to
  // be checked.
  EXPECT_FALSE(has_header(request, "Content-Type"));
  EXPECT_FALSE(has_header(request, "Expect"));
  EXPECT_EQ(header_value(request, "Content-Length"), std::to_string(body.size()));
  EXPECT_EQ(body_of(request), body);
}

TEST(HttpSession, MultipartPartsCarryFieldFileNameAndBytesFromTheCurrentPosition) {
  testsupport::TempDir dir;
  // The length is given because the text holds a zero byte: without it the string would end after
  // "DICM". The line starting with two dashes looks like a boundary and must pass through
  // unchanged.
  const std::string first_bytes("DICM\0\x01\x02 binary\r\n--not-a-boundary", 32);
  testsupport::write_bytes(dir / "IMG_000.dcm", first_bytes);
  std::filesystem::create_directories(dir.path() / "sub");
  testsupport::write_bytes(dir.path() / "sub" / "IMG_001.dcm", "skipREST");
  std::ifstream first(dir / "IMG_000.dcm", std::ios::binary);
  std::ifstream second(dir.path() / "sub" / "IMG_001.dcm", std::ios::binary);
  // Moves past "skip", so only "REST" may be sent; the upload must not rewind the stream.
  second.seekg(4);

  RawHttpPeer peer;
  HttpSession session;
  session.post_files(peer.url("/api/tarrin/upload_dicom"),
                     {{"files", dir / "IMG_000.dcm", &first}, {"files", dir.path() / "sub" / "IMG_001.dcm", &second}});
  const std::string request = peer.requests().at(0);
  const std::string type = header_value(request, "Content-Type");
  ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u) << type;
  // In the body each boundary has two more dashes in front than in the header.
  const std::string boundary = "--" + type.substr(type.find('=') + 1);
  const std::string body = body_of(request);

  // Split the body at the boundary: preamble, two parts, closing "--".
  std::vector<std::string> parts;
  std::size_t at = body.find(boundary);
  ASSERT_EQ(at, 0u);
  while (true) {
    const std::size_t start = at + boundary.size();
    // The line break before a boundary belongs to the boundary, not to the file, so it is part of
    // the search and stays out of the part's bytes.
    const std::size_t next = body.find("\r\n" + boundary, start);
    if (next == std::string::npos) {
      // After the last boundary come two dashes and a line break, and nothing else.
      EXPECT_EQ(body.substr(start), "--\r\n");
      break;
    }
    // Skips the line break after the boundary, and takes the same two bytes off the length.
    parts.push_back(body.substr(start + 2, next - start - 2));
    // Steps over the line break so that at points to the boundary's first dash again, as in the
    // first round.
    at = next + 2;
  }
  ASSERT_EQ(parts.size(), 2u);
  // Only the file name is sent, without its folder, and the part has no content type of its own.
  EXPECT_EQ(parts[0], "Content-Disposition: form-data; name=\"files\"; filename=\"IMG_000.dcm\"\r\n\r\n" +
                          first_bytes);
  EXPECT_EQ(parts[1], "Content-Disposition: form-data; name=\"files\"; filename=\"IMG_001.dcm\"\r\n\r\nREST");
}

TEST(HttpSession, StatusCodesAreAnswersNotErrors) {
  // Two answers in a row: the first is no JSON text, the second has its keys out of alphabetical
  // order.
  RawHttpPeer peer({answer(500, "boom"), answer(404, R"({"b": 1, "a": 2})")});
  HttpSession session;
  const auto failed = session.get(peer.url());
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.short_text(), "<Response [500]>");
  // The status alone raised nothing; the error comes only when the body is read as JSON.
  EXPECT_THROW(failed.json(), nlohmann::json::parse_error);
  const auto json = session.get(peer.url()).json();
  EXPECT_EQ(json.begin().key(), "b");  // in the order the site sent them
}

// Finds a port with no listener: binding with port 0 lets the kernel pick one, getsockname reads
// it back, and the socket is closed without ever listening.
std::uint16_t closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);  // nothing listens there now
  return ntohs(address.sin_port);
}

TEST(HttpSession, NetworkFailuresThrowClearErrors) {
  HttpSession session({2, 1, 1});
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(closed_port()) + "/";
  try {
    session.get(nowhere);
    FAIL() << "no error";
  } catch (const server::NetworkError& error) {
    // The message has to name both the method and the address, so that a log line shows which call
    // failed.
    EXPECT_NE(std::string(error.what()).find("GET " + nowhere), std::string::npos) << error.what();
  }

  // The second field is close_silently: the peer reads the request and closes without sending a
  // byte.
  RawHttpPeer dropping({RawAnswer{"", true}});
  EXPECT_THROW(session.post_text(dropping.url(), "[]"), server::NetworkError);

  // A site that takes the request and never answers: the stall limit ends it.
  RawHttpPeer silent({RawAnswer{"", false, true}});
  EXPECT_THROW(session.get(silent.url()), server::NetworkError);

  // A scheme other than HTTP ends in the same error type, so callers need only one handler.
  EXPECT_THROW(session.get("ftp://127.0.0.1/"), server::NetworkError);
}

TEST(HttpSession, EachCallOfALongMixedRunSendsOnlyItsOwnBodyAndKeepsTheCookies) {
  // One handle serves the session's life: what one call set (a body, a
  // content type, a method) must not reach the next, and the cookies must.
  testsupport::TempDir dir;
  testsupport::write_bytes(dir / "IMG.dcm", "DICM");
  // Only the answer to /start is scripted. The rest get the default 200 without a cookie header,
  // so the cookie seen later must come from the session itself.
  RawHttpPeer peer({answer(200, "", {"Set-Cookie: sessionid=s1; Path=/"})});
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(closed_port()) + "/";
  HttpSession session;
  session.get(peer.url("/start"));

  struct Call {
    std::string request_line;
    std::string content_type;  // "" when the request must name none
    std::function<void()> make;
  };
  // Each kind of POST is followed by a GET, where a leftover body, content type or method would
  // show at once.
  const std::vector<Call> calls = {
      {"POST /files HTTP/1.1", "multipart/form-data; boundary=",
       [&] {
         std::ifstream file(dir / "IMG.dcm", std::ios::binary);
         session.post_files(peer.url("/files"), {{"files", dir / "IMG.dcm", &file}});
       }},
      {"GET /after-files HTTP/1.1", "", [&] { session.get(peer.url("/after-files")); }},
      {"POST /text HTTP/1.1", "", [&] { session.post_text(peer.url("/text"), "[]"); }},
      {"GET /after-text HTTP/1.1", "", [&] { session.get(peer.url("/after-text")); }},
      {"POST /form HTTP/1.1", "application/x-www-form-urlencoded",
       [&] { session.post_form(peer.url("/form"), {{"a", "1"}}); }},
      {"GET /after-form HTTP/1.1", "",
       [&] {
         // A call that fails on the way leaves nothing behind either.
         EXPECT_THROW(session.post_text(nowhere, "[]"), server::NetworkError);
         session.get(peer.url("/after-form"));
       }},
  };
  constexpr int rounds = 20;
  for (int round = 0; round < rounds; ++round)
    for (const Call& call : calls) call.make();

  const auto requests = peer.requests();
  // One start request plus 20 rounds of 6 calls makes 121. The failed posts to the closed port do
  // not reach this peer and are not counted.
  ASSERT_EQ(requests.size(), 1 + rounds * calls.size());
  for (std::size_t i = 1; i < requests.size(); ++i) {
    // Request 0 is the start call, so the index is shifted by one. Request 8 gives 7 % 6 = 1, the
    // GET after the files, in round 7 / 6 = 1.
    const Call& call = calls[(i - 1) % calls.size()];
    const std::string& request = requests[i];
    SCOPED_TRACE(call.request_line + " in round " + std::to_string((i - 1) / calls.size()));
    EXPECT_EQ(head_lines(request)[0], call.request_line);
    EXPECT_EQ(header_value(request, "Cookie"), "sessionid=s1");
    EXPECT_FALSE(has_header(request, "Expect"));
    if (call.content_type.empty())
      EXPECT_FALSE(has_header(request, "Content-Type"));
    else
      EXPECT_EQ(header_value(request, "Content-Type").rfind(call.content_type, 0), 0u);
    if (call.request_line.rfind("GET", 0) == 0) {
      EXPECT_FALSE(has_header(request, "Content-Length"));
      EXPECT_EQ(body_of(request), "");
    }
  }
  EXPECT_EQ(session.cookie("sessionid"), "s1");
}

// A self-signed certificate served by openssl s_server on a loopback port.
class SelfSignedSite {
 public:
  // The order is fixed: the key and certificate must be on disk before the server can load them,
  // and the constructor returns only once the server takes connections.
  SelfSignedSite() {
    const std::string key = (dir_ / "key.pem").string(), cert = (dir_ / "cert.pem").string();
    run({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
         cert, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
        true);
    port_ = closed_port();
    // Not waited for, because the server runs until the destructor ends it; its pid is kept for
    // that.
    pid_ = run({"/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port_), "-cert",
                cert, "-key", key, "-www", "-quiet"},
               false);
    // Ready once it accepts a connection.
    for (int attempt = 0; attempt < 500; ++attempt) {
      // A new socket for each attempt, as one whose connect failed is not to be used again.
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(port_);
      const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      if (up) return;
      // With 500 attempts this waits about ten seconds at the most before giving up.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("openssl s_server did not start");
  }
  ~SelfSignedSite() {
    kill(pid_, SIGTERM);
    // Collects the ended process, so that none stays behind as a zombie. The folder with the key
    // goes after this, when the members are destroyed.
    waitpid(pid_, nullptr, 0);
  }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  // Takes the arguments by value, because posix_spawn wants writable char pointers; they point
  // into this copy, which lives until the call returns.
  static pid_t run(std::vector<std::string> args, bool wait) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // The argument list has to end with a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's output goes to /dev/null, so openssl's messages stay out of the test output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so the first argument must be a full path. It returns an
    // error number, and 0 means success.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
      throw std::runtime_error("cannot run " + args[0]);
    posix_spawn_file_actions_destroy(&actions);
    if (wait) {
      int status = 0;
      waitpid(pid, &status, 0);
      // A child ended by a signal counts as a failure too, not only one with an exit code other
      // than 0.
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("openssl req failed");
    }
    return pid;
  }
  testsupport::TempDir dir_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

TEST(HttpSession, SelfSignedHttpsSiteIsRefused) {
  SelfSignedSite site;
  HttpSession session;
  try {
    session.get(site.url() + "/");
    FAIL() << "a self-signed certificate was accepted";
  } catch (const server::NetworkError& error) {
    // The text is checked because a server that was not running would raise the same error type;
    // only the word "certificate" shows that the refusal had the right reason.
    EXPECT_NE(std::string(error.what()).find("certificate"), std::string::npos) << error.what();
  }
  // The login does not get as far as sending anything either.
  EXPECT_THROW(server::attempt_login(site.url(), "user", "secret"), server::NetworkError);
}

}  // namespace
