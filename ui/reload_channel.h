#pragma once
// The reload channel between a refused second start and the running
// instance: ZeroMQ PUSH -> PULL on one loopback endpoint, one frame "loaded".
#include <zmq.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace ui {

inline constexpr const char* kReloadEndpoint = "tcp://127.0.0.1:5556";
inline constexpr std::string_view kReloadMessage = "loaded";
// The longest frame the listener takes: ZeroMQ drops a peer that sends a
// longer one before the frame is taken into memory. A reload message needs
// six bytes, its connection's handshake a few dozen; 255 is the longest
// frame that ZeroMQ's wire protocol sends with a one-byte length.
inline constexpr std::size_t kLongestReloadFrame = 255;

// The refused start's side: connects a PUSH socket to the endpoint and queues
// one frame "loaded". The socket lives as long as this object, so the frame
// can reach the listener during the pause that follows; closing it never
// waits for delivery (no listener may be bound).
class ReloadSender {
 public:
  explicit ReloadSender(const std::string& endpoint = kReloadEndpoint);

 private:
  zmq::context_t context_;
  zmq::socket_t socket_;
};

// The record of one received frame: "msg=" and the frame as Python writes a
// bytes value (msg=b'loaded'); past a short prefix the rest is left out and
// the frame's length is given instead.
std::string reload_frame_record(std::string_view frame);

// The running instance's side: a listener on a thread of its own. For each
// frame that is exactly "loaded" it calls `on_loaded` on that thread (the
// caller posts the real work to the GUI thread). A port that cannot be bound
// ends only the listener, with an error record; the listener's normal end
// is recorded as a warning.
class ReloadListener {
 public:
  struct Link;
  ReloadListener(std::shared_ptr<Link> link, std::thread thread);
  // Stops the listener and waits for its end: once this returns,
  // `on_loaded` is never called again and the port is free.
  ~ReloadListener();
  ReloadListener(const ReloadListener&) = delete;
  ReloadListener& operator=(const ReloadListener&) = delete;

 private:
  std::shared_ptr<Link> link_;
  std::thread thread_;
};

std::unique_ptr<ReloadListener> start_reload_listener(std::function<void()> on_loaded,
                                                      const std::string& endpoint = kReloadEndpoint);

}  // namespace ui
