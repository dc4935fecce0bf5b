#include "ui/reload_channel.h"

#include "base/logging.h"

#include <zmq.hpp>

#include <cstdio>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace ui {

struct ReloadListener::Link {
  std::mutex mutex;
  std::function<void()> on_loaded;  // empty once the owner has let go
};

namespace {

// A received frame as Python writes a bytes value: b'...', printable ASCII
// as is, quotes and backslashes escaped, other bytes as \t \n \r or \xNN.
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

void listen(ReloadListener::Link& link, const std::string& endpoint) {
  zmq::context_t context;
  zmq::socket_t socket(context, zmq::socket_type::pull);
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
      varnox::log_debug("msg={}", python_bytes_repr(bytes));
      if (bytes == kReloadMessage) {
        varnox::log_debug("loaded1");
        link.on_loaded();
      }
    });
    // The owner is gone (the process is ending): nothing is left to reload.
    if (!owned) return;
  }
}

}  // namespace

ReloadSender::ReloadSender(const std::string& endpoint)
    : socket_(context_, zmq::socket_type::push) {
  // Delivery happens while this object lives; its end must never wait.
  socket_.set(zmq::sockopt::linger, 0);
  socket_.connect(endpoint);
  const std::string_view message(kReloadMessage);
  // A connecting PUSH socket queues at once, bound listener or not.
  if (!socket_.send(zmq::buffer(message), zmq::send_flags::dontwait))
    throw std::runtime_error("The reload message could not be queued for " + endpoint);
}

ReloadListener::ReloadListener(std::shared_ptr<Link> link) : link_(std::move(link)) {}

ReloadListener::~ReloadListener() {
  // Waits for a frame being handled right now, then lets go for good.
  std::lock_guard lock(link_->mutex);
  link_->on_loaded = nullptr;
}

std::unique_ptr<ReloadListener> start_reload_listener(std::function<void()> on_loaded,
                                                      const std::string& endpoint) {
  auto link = std::make_shared<ReloadListener::Link>();
  link->on_loaded = std::move(on_loaded);
  std::thread([link, endpoint] {
    // Whatever goes wrong here ends this thread only, never the process.
    try {
      listen(*link, endpoint);
    } catch (const std::exception& error) {
      try {
        while_owned(*link, [&] {
          varnox::log_debug("Reload listener stopped: {}", std::string(error.what()));
        });
      } catch (...) {
      }
    } catch (...) {
    }
  }).detach();
  return std::make_unique<ReloadListener>(std::move(link));
}

}  // namespace ui
