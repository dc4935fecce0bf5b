#pragma once
// The reload channel between a refused second start and the running
// instance: ZeroMQ PUSH -> PULL on one loopback endpoint, one frame "loaded".
#include <functional>
#include <string>

namespace ui {

inline constexpr const char* kReloadEndpoint = "tcp://127.0.0.1:5556";
inline constexpr const char* kReloadMessage = "loaded";

// The refused start's side: connects a PUSH socket to the endpoint and sends
// one frame "loaded". Never waits for delivery (no listener may be bound).
void send_reload_message(const std::string& endpoint = kReloadEndpoint);

// The running instance's side: starts the listener on a detached thread of
// its own that never keeps the process alive. For each frame that is exactly
// "loaded" it calls `on_loaded` on that thread (the caller posts the real work
// to the GUI thread). A port that cannot be bound ends only the listener.
void start_reload_listener(std::function<void()> on_loaded,
                           const std::string& endpoint = kReloadEndpoint);

}  // namespace ui
