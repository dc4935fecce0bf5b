#include "ui/reload_channel.h"

#include "app/logging.h"

#include <zmq.hpp>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace ui {

namespace {

// How long closing the sender may wait for its frame to reach a listener.
// Long enough for a loopback connection to complete, short enough that a
// start with no listener is not held up noticeably.
constexpr int kSendLingerMs = 500;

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

void listen(const std::function<void()>& on_loaded, const std::string& endpoint) {
  zmq::context_t context;
  zmq::socket_t socket(context, zmq::socket_type::pull);
  socket.bind(endpoint);
  varnox::log_debug("idle");
  for (;;) {
    zmq::message_t frame;
    try {
      if (!socket.recv(frame, zmq::recv_flags::none)) continue;
    } catch (const zmq::error_t& error) {
      if (error.num() == EINTR) continue;  // a signal, not a failure
      throw;
    }
    const std::string_view bytes(static_cast<const char*>(frame.data()), frame.size());
    varnox::log_debug("msg={}", python_bytes_repr(bytes));
    if (bytes == kReloadMessage) {
      varnox::log_debug("loaded1");
      on_loaded();
    }
  }
}

}  // namespace

void send_reload_message(const std::string& endpoint) {
  zmq::context_t context;
  zmq::socket_t socket(context, zmq::socket_type::push);
  socket.set(zmq::sockopt::linger, kSendLingerMs);
  socket.connect(endpoint);
  const std::string_view message(kReloadMessage);
  // A connecting PUSH socket queues at once, bound listener or not.
  if (!socket.send(zmq::buffer(message), zmq::send_flags::dontwait))
    throw std::runtime_error("The reload message could not be queued for " + endpoint);
}

void start_reload_listener(std::function<void()> on_loaded, const std::string& endpoint) {
  std::thread([on_loaded = std::move(on_loaded), endpoint] {
    // Whatever goes wrong here ends this thread only, never the process.
    try {
      listen(on_loaded, endpoint);
    } catch (const std::exception& error) {
      try {
        varnox::log_debug("Reload listener stopped: {}", std::string(error.what()));
      } catch (...) {
      }
    } catch (...) {
    }
  }).detach();
}

}  // namespace ui
