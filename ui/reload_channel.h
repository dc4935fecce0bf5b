#pragma once
// The reload channel between a refused second start and the running
// instance: ZeroMQ PUSH -> PULL on one loopback endpoint, one frame "loaded".
#include <zmq.hpp>

#include <functional>
#include <memory>
#include <string>

namespace ui {

inline constexpr const char* kReloadEndpoint = "tcp://127.0.0.1:5556";
inline constexpr const char* kReloadMessage = "loaded";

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

// The running instance's side: a listener on a detached thread of its own
// that never keeps the process alive. For each frame that is exactly "loaded"
// it calls `on_loaded` on that thread (the caller posts the real work to the
// GUI thread). A port that cannot be bound ends only the listener.
class ReloadListener {
 public:
  struct Link;
  explicit ReloadListener(std::shared_ptr<Link> link);
  // From the moment this returns, `on_loaded` is never called and the
  // listener writes no record, so `on_loaded` may use an object that dies
  // with this one; the thread ends at its next frame.
  ~ReloadListener();
  ReloadListener(const ReloadListener&) = delete;
  ReloadListener& operator=(const ReloadListener&) = delete;

 private:
  std::shared_ptr<Link> link_;
};

std::unique_ptr<ReloadListener> start_reload_listener(std::function<void()> on_loaded,
                                                      const std::string& endpoint = kReloadEndpoint);

}  // namespace ui
