#include "server/http_session.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <sstream>

namespace server {

namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw std::runtime_error("libcurl could not be initialised");
  });
}

size_t collect_body(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

void append(Slist& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (!grown) throw std::bad_alloc();
  list.release();
  list.reset(grown);
}

// A file part's data, read by curl as it sends the body.
struct PartSource {
  std::istream* stream;
  std::streamoff start;
  std::string path;
};

size_t read_part(char* buffer, size_t size, size_t count, void* arg) {
  auto* source = static_cast<PartSource*>(arg);
  source->stream->read(buffer, static_cast<std::streamsize>(size * count));
  if (source->stream->bad()) return CURL_READFUNC_ABORT;
  return static_cast<size_t>(source->stream->gcount());
}

// curl rewinds a part when it must send the body again (a redirect that keeps
// the method, a retransmitted request); offsets count from the part's start.
int seek_part(void* arg, curl_off_t offset, int origin) {
  auto* source = static_cast<PartSource*>(arg);
  if (origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
  source->stream->clear();
  source->stream->seekg(source->start + static_cast<std::streamoff>(offset));
  return source->stream->fail() ? CURL_SEEKFUNC_FAIL : CURL_SEEKFUNC_OK;
}

std::string escape(CURL* curl, const std::string& text) {
  char* escaped = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
  if (!escaped) throw std::bad_alloc();
  std::string result(escaped);
  curl_free(escaped);
  return result;
}

// Puts back, when a call ends however it ends, every per-call option, so that
// the handle keeps no pointer into the call's data and the next call starts
// as a plain GET with no body and no headers of its own.
class CallOptions {
 public:
  explicit CallOptions(CURL* handle) : handle_(handle) {}
  ~CallOptions() {
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(handle_, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
    // Last: clearing the bodies above sets the method to POST.
    curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
  }
  CallOptions(const CallOptions&) = delete;
  CallOptions& operator=(const CallOptions&) = delete;

 private:
  CURL* handle_;
};

}  // namespace

struct HttpSession::Curl {
  CURL* handle = nullptr;
  ~Curl() {
    if (handle) curl_easy_cleanup(handle);
  }
};

// What one call adds to the session's own settings.
struct HttpSession::Request {
  const char* method = "GET";
  Slist extra_headers;
  std::string body;
  bool has_body = false;
  curl_mime* mime = nullptr;
  std::vector<std::unique_ptr<PartSource>> sources;
  ~Request() {
    if (mime) curl_mime_free(mime);
  }
};

nlohmann::ordered_json HttpResponse::json() const { return nlohmann::ordered_json::parse(body); }

std::string HttpResponse::short_text() const {
  return "<Response [" + std::to_string(status) + "]>";
}

HttpSession::HttpSession(HttpLimits limits) : curl_(std::make_unique<Curl>()), limits_(limits) {
  global_init();
  curl_->handle = curl_easy_init();
  if (!curl_->handle) throw std::runtime_error("libcurl could not make a session");
  // The settings every call shares are made once: the handle is never reset,
  // so the cookie engine is switched on once and keeps its cookies.
  CURL* h = curl_->handle;
  // An empty cookie file name switches the cookie engine on, in memory only.
  curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Redirects: POST turns into GET after 301/302/303, as browsers do.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 30L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, limits_.connect_timeout_seconds);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, limits_.stall_bytes_per_second);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits_.stall_seconds);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect_body);
}

HttpSession::~HttpSession() = default;

void HttpSession::set_header(const std::string& name, const std::string& value) {
  auto it = std::find_if(headers_.begin(), headers_.end(),
                         [&](const auto& h) { return curl_strequal(h.first.c_str(), name.c_str()); });
  if (it != headers_.end())
    it->second = value;
  else
    headers_.emplace_back(name, value);
}

const std::string& HttpSession::header(const std::string& name) const {
  for (const auto& [key, value] : headers_)
    if (curl_strequal(key.c_str(), name.c_str())) return value;
  throw std::out_of_range("the session has no header \"" + name + "\"");
}

std::string HttpSession::cookie(const std::string& name) const {
  curl_slist* cookies = nullptr;
  if (curl_easy_getinfo(curl_->handle, CURLINFO_COOKIELIST, &cookies) != CURLE_OK)
    throw std::runtime_error("libcurl could not list the session's cookies");
  Slist owned(cookies);
  // Netscape cookie lines: domain, subdomains, path, secure, expiry, name, value.
  for (curl_slist* line = cookies; line; line = line->next) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line->data);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    if (fields.size() >= 6 && fields[5] == name) return fields.size() >= 7 ? fields[6] : "";
  }
  throw CookieNotFound(name);
}

HttpResponse HttpSession::get(const std::string& url) {
  Request request;
  return perform(request, url);
}

HttpResponse HttpSession::post_form(const std::string& url,
                                    const std::vector<std::pair<std::string, std::string>>& fields) {
  Request request;
  request.method = "POST";
  request.has_body = true;
  for (const auto& [name, value] : fields) {
    if (!request.body.empty()) request.body += '&';
    request.body += escape(curl_->handle, name) + '=' + escape(curl_->handle, value);
  }
  // curl names application/x-www-form-urlencoded itself for such a body.
  return perform(request, url);
}

HttpResponse HttpSession::post_text(const std::string& url, const std::string& text) {
  Request request;
  request.method = "POST";
  request.has_body = true;
  request.body = text;
  // A header without a value removes the content type curl would add.
  append(request.extra_headers, "Content-Type:");
  return perform(request, url);
}

HttpResponse HttpSession::post_files(const std::string& url, const std::vector<FilePart>& parts) {
  Request request;
  request.method = "POST";
  request.mime = curl_mime_init(curl_->handle);
  if (!request.mime) throw std::bad_alloc();
  for (const FilePart& part : parts) {
    if (!part.stream) throw std::invalid_argument("file part without an open file: " + part.path.string());
    auto source = std::make_unique<PartSource>();
    source->stream = part.stream;
    source->path = part.path.string();
    source->stream->clear();
    source->start = source->stream->tellg();
    source->stream->seekg(0, std::ios::end);
    const std::streamoff end = source->stream->tellg();
    source->stream->seekg(source->start);
    if (source->start < 0 || end < source->start || source->stream->fail())
      throw std::runtime_error("cannot read " + source->path);
    curl_mimepart* mimepart = curl_mime_addpart(request.mime);
    if (!mimepart) throw std::bad_alloc();
    curl_mime_name(mimepart, part.field.c_str());
    curl_mime_filename(mimepart, part.path.filename().string().c_str());
    curl_mime_data_cb(mimepart, static_cast<curl_off_t>(end - source->start), read_part, seek_part,
                      nullptr, source.get());
    request.sources.push_back(std::move(source));
  }
  return perform(request, url);
}

HttpResponse HttpSession::perform(Request& request, const std::string& url) {
  CURL* h = curl_->handle;
  char error[CURL_ERROR_SIZE] = "";
  HttpResponse response;
  Slist headers;
  for (const auto& [name, value] : headers_)
    append(headers, value.empty() ? name + ";" : name + ": " + value);
  for (curl_slist* line = request.extra_headers.get(); line; line = line->next)
    append(headers, line->data);
  if (request.has_body || request.mime) append(headers, "Expect:");

  const CallOptions call(h);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (request.mime) {
    curl_easy_setopt(h, CURLOPT_MIMEPOST, request.mime);
  } else if (request.has_body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.c_str());
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }

  const CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) {
    std::string detail = error[0] ? error : curl_easy_strerror(code);
    throw NetworkError(std::string(request.method) + " " + url + " failed: " + detail);
  }
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace server
