#include "ui/reload_channel.h"

#include "base/logging.h"

#include <zmq.hpp>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace ui {

struct ReloadListener::Link {
  std::mutex mutex;
  std::function<void()> on_loaded;  // empty once the owner has let go
  // Shared with the owner, whose shutdown ends a blocking receive.
  zmq::context_t context;
};

namespace {

// How much of a frame its record shows.
constexpr std::size_t kRecordedPrefix = 32;

// Bytes as Python writes a bytes value: b'...', printable ASCII as is,
// quotes and backslashes escaped, other bytes as \t \n \r or \xNN.
std::string python_bytes_repr(std::string_view bytes) {
  const bool has_single = bytes.find('\'') != std::string_view::npos;
  const bool has_double = bytes.find('"') != std::string_view::npos;
  const char quote = has_single && !has_double ? '"' : '\'';
  std::string out = "b";
  out += quote;
  for (const unsigned char c : bytes) {
    if (c == static_cast<unsigned char>(quote) || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c >= 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += quote;
  return out;
}

// Runs `step` under the link's lock while the owner still holds on; false,
// without running it, once the owner has let go.
template <typename Step>
bool while_owned(ReloadListener::Link& link, Step step) {
  std::lock_guard lock(link.mutex);
  if (!link.on_loaded) return false;
  step();
  return true;
}

// The owner's shutdown of the context, seen by a socket call.
bool stopped_by_owner(const zmq::error_t& error) { return error.num() == ETERM; }

// Returns when the owner lets go; throws on any failure.
void listen(ReloadListener::Link& link, const std::string& endpoint) {
  try {
    zmq::socket_t socket(link.context, zmq::socket_type::pull);
    socket.set(zmq::sockopt::maxmsgsize, static_cast<std::int64_t>(kLongestReloadFrame));
    socket.set(zmq::sockopt::linger, 0);
    socket.bind(endpoint);
    if (!while_owned(link, [] { varnox::log_debug("idle"); })) return;
    for (;;) {
      zmq::message_t frame;
      try {
        if (!socket.recv(frame, zmq::recv_flags::none)) continue;
      } catch (const zmq::error_t& error) {
        if (error.num() == EINTR) continue;  // a signal, not a failure
        throw;
      }
      const std::string_view bytes(static_cast<const char*>(frame.data()), frame.size());
      const bool owned = while_owned(link, [&] {
        varnox::log_debug(reload_frame_record(bytes));
        if (bytes == kReloadMessage) {
          varnox::log_debug("loaded1");
          link.on_loaded();
        }
      });
      if (!owned) return;
    }
  } catch (const zmq::error_t& error) {
    if (!stopped_by_owner(error)) throw;
  }
}

}  // namespace

std::string reload_frame_record(std::string_view frame) {
  if (frame.size() <= kRecordedPrefix) return "msg=" + python_bytes_repr(frame);
  return "msg=" + python_bytes_repr(frame.substr(0, kRecordedPrefix)) + "... (" +
         std::to_string(frame.size()) + " bytes)";
}

ReloadSender::ReloadSender(const std::string& endpoint)
    : socket_(context_, zmq::socket_type::push) {
  // Delivery happens while this object lives; its end must never wait.
  socket_.set(zmq::sockopt::linger, 0);
  socket_.connect(endpoint);
  // A connecting PUSH socket queues at once, bound listener or not.
  if (!socket_.send(zmq::buffer(kReloadMessage), zmq::send_flags::dontwait))
    throw std::runtime_error("The reload message could not be queued for " + endpoint);
}

ReloadListener::ReloadListener(std::shared_ptr<Link> link, std::thread thread)
    : link_(std::move(link)), thread_(std::move(thread)) {}

ReloadListener::~ReloadListener() {
  {
    // Waits for a frame being handled right now, then lets go for good.
    std::lock_guard lock(link_->mutex);
    link_->on_loaded = nullptr;
  }
  // A blocking receive returns at once; the socket closes with the thread.
  link_->context.shutdown();
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<ReloadListener> start_reload_listener(std::function<void()> on_loaded,
                                                      const std::string& endpoint) {
  auto link = std::make_shared<ReloadListener::Link>();
  link->on_loaded = std::move(on_loaded);
  std::thread thread([link, endpoint] {
    // Whatever goes wrong here ends this thread only, never the process.
    // From now on a second start reaches no window: worth a line in the log.
    try {
      listen(*link, endpoint);
      varnox::logger().warn("Reload listener stopped");
    } catch (const std::exception& error) {
      try {
        varnox::logger().error("Reload listener stopped: {}", std::string(error.what()));
      } catch (...) {
      }
    } catch (...) {
    }
  });
  return std::make_unique<ReloadListener>(std::move(link), std::move(thread));
}

}  // namespace ui
