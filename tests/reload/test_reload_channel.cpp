// The reload channel with real sockets: which frames trigger a reload, how
// every frame is recorded, frames longer than the reload message, the end of
// the listener, and failures that end only the listener.
#include "base/logging.h"
#include "ui/reload_channel.h"

#include <spdlog/sinks/base_sink.h>
#include <zmq.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Keeps every record (text and level) and lets a test wait for one. The
// wait has a generous cap only so that a broken channel fails the test
// instead of hanging it.
class RecordWaiter : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> texts() {
    std::lock_guard lock(mutex_);
    return texts_;
  }
  // The level of the first record with this text; empty when there is none.
  std::string level_of(const std::string& text) {
    std::lock_guard lock(mutex_);
    const auto found = std::find(texts_.begin(), texts_.end(), text);
    return found == texts_.end() ? "" : levels_[found - texts_.begin()];
  }
  // Waits until `pred(texts)` holds; false when the cap ran out.
  template <typename Pred>
  bool wait_until(Pred pred) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] { return pred(texts_); });
  }
  bool wait_for_text(const std::string& text) {
    return wait_until([&](const std::vector<std::string>& t) {
      return std::find(t.begin(), t.end(), text) != t.end();
    });
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    texts_.emplace_back(msg.payload.begin(), msg.payload.end());
    const auto level = spdlog::level::to_string_view(msg.level);
    levels_.emplace_back(level.begin(), level.end());
    changed_.notify_all();
  }
  void flush_() override {}

 private:
  std::vector<std::string> texts_;
  std::vector<std::string> levels_;
  std::condition_variable_any changed_;
};

// Counts the listener's calls and lets a test wait for a number of them (the
// call comes after the "loaded1" record).
class ReloadCounter {
 public:
  void operator()() {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  // The count once it has reached `n` (or when the cap ran out).
  int wait_for(int n) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 30s, [&] { return count_ >= n; });
    return count_;
  }
  int value() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

class ReloadChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    waiter_ = std::make_shared<RecordWaiter>();
    varnox::logger().sinks().push_back(waiter_);
    endpoint_ = free_endpoint();
  }
  void TearDown() override {
    listener_.reset();  // no record after this
    auto& sinks = varnox::logger().sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), waiter_), sinks.end());
  }

  // A loopback port that nothing is bound to right now.
  static std::string free_endpoint() {
    zmq::context_t context;
    zmq::socket_t probe(context, zmq::socket_type::pull);
    probe.bind("tcp://127.0.0.1:*");
    return probe.get(zmq::sockopt::last_endpoint);
  }

  void start_counting_listener() {
    listener_ = ui::start_reload_listener([this] { reloads_(); }, endpoint_);
    ASSERT_TRUE(waiter_->wait_for_text("idle"));
  }

  // Sends frames as parts of one message on a socket that waits for delivery.
  void send_message(const std::vector<std::string>& frames) { send_messages({frames}); }

  // Several messages over one connection, so that they arrive in order
  // (messages of separate connections are fair-queued, in no fixed order).
  void send_messages(const std::vector<std::vector<std::string>>& messages) {
    zmq::context_t context;
    zmq::socket_t push(context, zmq::socket_type::push);
    push.set(zmq::sockopt::linger, -1);
    push.connect(endpoint_);
    for (const auto& frames : messages)
      for (std::size_t i = 0; i < frames.size(); ++i)
        push.send(zmq::buffer(frames[i]),
                  i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
  }

  // The records the listener wrote after "idle".
  std::vector<std::string> listener_records() {
    auto texts = waiter_->texts();
    auto idle = std::find(texts.begin(), texts.end(), "idle");
    return {idle == texts.end() ? texts.end() : idle + 1, texts.end()};
  }

  std::shared_ptr<RecordWaiter> waiter_;
  std::string endpoint_;
  ReloadCounter reloads_;
  std::unique_ptr<ui::ReloadListener> listener_;  // last: let go before what it counts into
};

struct FrameCase {
  std::string frame;
  std::string record;  // the "msg=" record
  bool reloads;
};

// Only the six bytes "loaded" trigger; every frame is recorded as Python
// writes bytes.
const FrameCase kFrames[] = {
    {"loaded", "msg=b'loaded'", true},
    {"loaded\n", "msg=b'loaded\\n'", false},
    {"Loaded", "msg=b'Loaded'", false},
    {"loade", "msg=b'loade'", false},
    {"loadedx", "msg=b'loadedx'", false},
    {" loaded", "msg=b' loaded'", false},
    {std::string("loaded\0", 7), "msg=b'loaded\\x00'", false},
    {"", "msg=b''", false},
    {"tab\there\r", "msg=b'tab\\there\\r'", false},
    {"back\\slash", "msg=b'back\\\\slash'", false},
    {"it's", "msg=b\"it's\"", false},
    {"say \"it's\"", "msg=b'say \"it\\'s\"'", false},
    {"{} {0}", "msg=b'{} {0}'", false},
    {"\x7f\x80\xff\x1b", "msg=b'\\x7f\\x80\\xff\\x1b'", false},
    // The longest frame taken: its record shows a prefix and the length.
    {std::string(255, 'x'), "msg=b'" + std::string(32, 'x') + "'... (255 bytes)", false},
    {"loaded", "msg=b'loaded'", true},
};

TEST_F(ReloadChannel, OnlyTheExactFrameTriggersAndEveryFrameIsRecorded) {
  start_counting_listener();
  std::vector<std::string> expected;
  std::vector<std::vector<std::string>> messages;
  int expected_reloads = 0;
  for (const FrameCase& c : kFrames) {
    messages.push_back({c.frame});
    expected.push_back(c.record);
    if (c.reloads) {
      expected.push_back("loaded1");
      ++expected_reloads;
    }
  }
  send_messages(messages);
  EXPECT_EQ(reloads_.wait_for(expected_reloads), expected_reloads);
  EXPECT_EQ(listener_records(), expected);
}

TEST_F(ReloadChannel, EveryFrameOfOneMessageIsTakenOnItsOwn) {
  start_counting_listener();
  // The last "loaded1" tells that all have arrived.
  send_messages({{"loaded", "loaded\n", "loaded", "x"}, {"loaded"}});
  EXPECT_EQ(reloads_.wait_for(3), 3);
  EXPECT_EQ(listener_records(),
            (std::vector<std::string>{"msg=b'loaded'", "loaded1", "msg=b'loaded\\n'",
                                      "msg=b'loaded'", "loaded1", "msg=b'x'",
                                      "msg=b'loaded'", "loaded1"}));
}

// Tells when the peer of a socket has gone away.
class DisconnectWatch : public zmq::monitor_t {
 public:
  explicit DisconnectWatch(zmq::socket_t& socket) {
    init(socket, "inproc://disconnect-watch", ZMQ_EVENT_DISCONNECTED);
  }
  // True once the peer dropped the connection (false when the cap ran out).
  bool wait() {
    for (int i = 0; i < 300 && !disconnected_; ++i) check_event(100);
    return disconnected_;
  }

 private:
  void on_event_disconnected(const zmq_event_t&, const char*) override { disconnected_ = true; }
  bool disconnected_ = false;
};

// Longer than a reload message can be, up to one that costs memory.
class LongFrame : public ReloadChannel, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(LongFrame, DropsItsPeerUnrecordedAndTheListenerCarriesOn) {
  start_counting_listener();
  {
    zmq::context_t context;
    zmq::socket_t push(context, zmq::socket_type::push);
    push.set(zmq::sockopt::linger, 0);
    DisconnectWatch watch(push);
    push.connect(endpoint_);
    push.send(zmq::buffer(std::string(GetParam(), 'l')), zmq::send_flags::none);
    EXPECT_TRUE(watch.wait()) << "the listener kept the peer of a long frame";
  }
  // A later reload message is taken as ever.
  const ui::ReloadSender sender(endpoint_);
  EXPECT_EQ(reloads_.wait_for(1), 1);
  EXPECT_EQ(listener_records(), (std::vector<std::string>{"msg=b'loaded'", "loaded1"}));
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongFrame,
                         ::testing::Values(std::size_t{256}, std::size_t{4096}, std::size_t{16} << 20));

TEST(ReloadFrameRecord, ShowsAShortPrefixAndTheLengthOfALongFrame) {
  EXPECT_EQ(ui::reload_frame_record("loaded"), "msg=b'loaded'");
  const std::string at_limit(32, 'x');
  EXPECT_EQ(ui::reload_frame_record(at_limit), "msg=b'" + at_limit + "'");
  EXPECT_EQ(ui::reload_frame_record(std::string(33, 'x')),
            "msg=b'" + at_limit + "'... (33 bytes)");
  // Escapes count against the record, not the prefix: still short.
  const std::string binary(1 << 20, '\xff');
  const std::string record = ui::reload_frame_record(binary);
  EXPECT_EQ(record, "msg=b'" + [] {
    std::string s;
    for (int i = 0; i < 32; ++i) s += "\\xff";
    return s;
  }() + "'... (1048576 bytes)");
}

TEST_F(ReloadChannel, EachSentReloadMessageTriggersOnce) {
  start_counting_listener();
  std::vector<std::unique_ptr<ui::ReloadSender>> senders;
  for (int i = 0; i < 3; ++i) senders.push_back(std::make_unique<ui::ReloadSender>(endpoint_));
  EXPECT_EQ(reloads_.wait_for(3), 3);
  const auto records = listener_records();
  EXPECT_EQ(std::count(records.begin(), records.end(), "msg=b'loaded'"), 3);
}

TEST_F(ReloadChannel, SendingWithNoListenerReturns) {
  // Nothing is bound at the endpoint: the send neither fails nor waits for a
  // listener to appear.
  { const ui::ReloadSender sender(endpoint_); }
  SUCCEED();
}

TEST_F(ReloadChannel, TheFrameReachesAListenerThatBindsWhileTheSenderLives) {
  // The refused start sends before its pause; a listener that is only just
  // binding still gets the frame.
  const ui::ReloadSender sender(endpoint_);
  start_counting_listener();
  EXPECT_EQ(reloads_.wait_for(1), 1);
}

TEST_F(ReloadChannel, OnceItsOwnerLetsGoThePortIsFreeAndTheEndIsAWarning) {
  start_counting_listener();
  listener_.reset();
  // Free at once, with no frame needed to wake the listener.
  zmq::context_t context;
  zmq::socket_t probe(context, zmq::socket_type::pull);
  ASSERT_NO_THROW(probe.bind(endpoint_)) << "the listener still holds the port";
  const ui::ReloadSender sender(endpoint_);
  zmq::message_t frame;
  ASSERT_TRUE(probe.recv(frame));
  EXPECT_EQ(reloads_.value(), 0);
  EXPECT_EQ(listener_records(), (std::vector<std::string>{"Reload listener stopped"}));
  EXPECT_EQ(waiter_->level_of("Reload listener stopped"), "warning");
}

TEST_F(ReloadChannel, LettingGoBeforeTheListenerHasBoundEndsItToo) {
  listener_ = ui::start_reload_listener([this] { reloads_(); }, endpoint_);
  listener_.reset();
  zmq::context_t context;
  zmq::socket_t probe(context, zmq::socket_type::pull);
  EXPECT_NO_THROW(probe.bind(endpoint_));
  EXPECT_EQ(waiter_->level_of("Reload listener stopped"), "warning");
}

TEST_F(ReloadChannel, PortAlreadyBoundEndsOnlyTheListener) {
  zmq::context_t context;
  zmq::socket_t holder(context, zmq::socket_type::pull);
  holder.bind(endpoint_);

  listener_ = ui::start_reload_listener([this] { reloads_(); }, endpoint_);
  ASSERT_TRUE(waiter_->wait_until([](const std::vector<std::string>& texts) {
    return std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
      return t.rfind("Reload listener stopped: ", 0) == 0;
    });
  }));
  const auto texts = waiter_->texts();
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "idle"), texts.end());
  const auto stopped = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
    return t.rfind("Reload listener stopped: ", 0) == 0;
  });
  EXPECT_EQ(waiter_->level_of(*stopped), "error");

  // The process and the port's real holder carry on.
  const ui::ReloadSender sender(endpoint_);
  zmq::message_t frame;
  ASSERT_TRUE(holder.recv(frame));
  EXPECT_EQ(frame.to_string(), "loaded");
  EXPECT_EQ(reloads_.value(), 0);
}

TEST_F(ReloadChannel, AnErrorInTheCallbackEndsOnlyTheListener) {
  listener_ = ui::start_reload_listener([] { throw std::runtime_error("cannot post"); }, endpoint_);
  ASSERT_TRUE(waiter_->wait_for_text("idle"));
  send_message({"loaded"});
  ASSERT_TRUE(waiter_->wait_for_text("Reload listener stopped: cannot post"));
  EXPECT_EQ(listener_records(),
            (std::vector<std::string>{"msg=b'loaded'", "loaded1",
                                      "Reload listener stopped: cannot post"}));
  EXPECT_EQ(waiter_->level_of("Reload listener stopped: cannot post"), "error");
}

}  // namespace
