#pragma once
// The scoped progress display of the main window: a gauge above a label at
// the bottom of the main panel, shown while an operation runs.
#include <chrono>
#include <optional>
#include <string>

namespace ui {

class Varnox;

// Long operations never return to the event loop, so the progress area is
// repainted on the spot; this keeps those repaints to one per interval.
class RepaintThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RepaintThrottle(Clock::duration interval = std::chrono::milliseconds(50))
      : interval_(interval) {}
  // A repaint that must happen now (entry of the display).
  void force(Clock::time_point now) { last_ = now; }
  // True, and remembers `now`, when the last repaint is at least one interval old.
  bool due(Clock::time_point now);

 private:
  Clock::duration interval_;
  std::optional<Clock::time_point> last_;
};

// The operation's handle: update(n) shows step n.
class P {
 public:
  P(Varnox& gui, int total, std::string text) : gui(gui), text(std::move(text)), total(total) {}
  // Gauge to n, label to text + " : " + n.
  void update(int n);

  Varnox& gui;
  std::string text;
  int total;
  // The label changed since its size was last fitted to it.
  bool label_size_pending = false;
};

// Shows the area on construction; hides it again on every way out.
class ProgressScope {
 public:
  ProgressScope(Varnox& gui, int total, const std::string& text);
  ~ProgressScope();
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

  P& handle() { return handle_; }
  void update(int n) { handle_.update(n); }

 private:
  P handle_;
};

}  // namespace ui
