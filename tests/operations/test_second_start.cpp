// A second start of the program against a running instance, with real
// processes on the fixed reload port: it opens no window, the running
// instance runs one pass over its own folders per reload message, and frames
// other than "loaded" run none.
#include "tests/operations/real_program.h"
#include "tests/ui/window_harness.h"

#include "ui/gui_lifetime.h"
#include "ui/reload_channel.h"

#include <zmq.hpp>

#include <fstream>
#include <thread>

using namespace uitest;
using namespace realprogram;

namespace {

// The running instance: a real program on folders of its own, started with
// the HOME of the test and listening on the fixed port.
class SecondStart : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    for (const auto& d : {first_input, first_watch}) fs::create_directories(d);
    testsupport::write_synthetic_dicom(first_input / "a.dcm", image(1));
    first_ = std::make_unique<Program>(
        std::vector<std::string>{"--input-dir", first_input.string(), "--output-dir",
                                 first_watch.string(), "--silent-fail"},
        home, first_log);
    // Listening, and its first pass has ended with the list rebuild.
    ASSERT_TRUE(eventually([&] {
      return count_records(first_log, "idle") == 1 && text_of(first_log).find("in map") != std::string::npos;
    })) << text_of(first_log);
  }
  void TearDown() override {
    if (first_) {
      close_window("Tovask");
      first_->wait();
    }
    WindowTest::TearDown();
  }
  std::size_t passes() const { return count_records(first_log, "AnnonymiseFilesInDir"); }
  // Closes the running instance and waits for its end.
  void end_first() {
    ASSERT_TRUE(close_window("Tovask"));
    EXPECT_EQ(first_->wait(), 0);
    first_.reset();
  }
  std::vector<std::string> first_watch_names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(first_watch)) names.push_back(entry.path().filename().string());
    return names;
  }
  std::vector<std::string> second_start_options(bool silent) const {
    std::vector<std::string> options{"--input-dir", input.string(), "--output-dir", watch.string()};
    if (silent) options.push_back("--silent-fail");
    return options;
  }

  fs::path first_input = tmp / "first_in", first_watch = tmp / "first_watch";
  fs::path first_log = tmp / "first.log";

 protected:
  std::unique_ptr<Program> first_;
};

class SecondStartInProcess : public SecondStart, public ::testing::WithParamInterface<bool> {};

TEST_P(SecondStartInProcess, IsRefusedAndTriggersOnePassOverTheRunningInstancesFolders) {
  const bool silent = GetParam();
  // The folders of the second start hold a file of their own: it plays no part.
  testsupport::write_synthetic_dicom(input / "other.dcm", image(7));
  LogCapture log;
  Options options;
  options.silent_fail = silent;
  EXPECT_THROW(start_expecting_error(options), ui::WindowStartRefused);

  std::vector<std::string> texts;
  for (const auto& r : log.records_at("debug"))
    if (r.message == "Another instance detected" || r.message == "Trigger refresh") texts.push_back(r.message);
  EXPECT_EQ(texts, (std::vector<std::string>{"Another instance detected", "Trigger refresh"}));
  if (silent) {
    EXPECT_TRUE(modals->shown.empty());
  } else {
    ASSERT_EQ(modals->shown.size(), 1u);
    EXPECT_EQ(modals->shown[0].caption, "ERROR");
    EXPECT_EQ(modals->shown[0].message, "Another instance is running");
  }
  EXPECT_TRUE(fs::is_empty(watch));  // no window, nothing cleared or written

  ASSERT_TRUE(eventually([&] { return passes() == 2; })) << text_of(first_log);
  end_first();
  const std::string first = text_of(first_log);
  EXPECT_EQ(count_records(first_log, "msg=b'loaded'"), 1u);
  EXPECT_EQ(count_records(first_log, "loaded1"), 1u);
  EXPECT_EQ(count_records(first_log, "input: " + first_input.string() + " / output " + first_watch.string()), 2u);
  EXPECT_EQ(first.find(input.string()), std::string::npos);
  EXPECT_EQ(passes(), 2u);
}

INSTANTIATE_TEST_SUITE_P(SilentOrNot, SecondStartInProcess, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Silent" : "NotSilent"; });

TEST_F(SecondStart, ThreeSecondStartsGiveThreePasses) {
  for (int i = 0; i < 3; ++i) {
    Program second(second_start_options(true), home, tmp / ("second" + std::to_string(i) + ".log"));
    EXPECT_EQ(second.wait(), 1);
  }
  ASSERT_TRUE(eventually([&] { return passes() == 4; })) << text_of(first_log);
  // Each pass copies the one input again; the scan keeps one of the two
  // identical copies.
  ASSERT_TRUE(eventually([&] { return count_records(first_log, "update list ctrl") == 4; }));
  EXPECT_EQ(first_watch_names().size(), 1u);
  end_first();
  EXPECT_EQ(passes(), 4u);
  EXPECT_EQ(count_records(first_log, "loaded1"), 3u);
  EXPECT_TRUE(fs::is_empty(watch));
}

TEST_F(SecondStart, NotSilentShowsItsBoxAndEndsWhenTheUserClosesIt) {
  Program second(second_start_options(false), home, tmp / "second.log");
  ASSERT_TRUE(eventually([] { return window_shown("ERROR"); }));
  // The box of another process: it stays on top, as the main window does, so
  // that it does not open under it.
  EXPECT_NE(window_properties("ERROR", "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE"), std::string::npos);
  EXPECT_NE(window_properties("Tovask", "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE"), std::string::npos);
  ASSERT_TRUE(close_window("ERROR"));
  EXPECT_EQ(second.wait(), 1);
  ASSERT_TRUE(eventually([&] { return passes() == 2; })) << text_of(first_log);
}

TEST_F(SecondStart, FramesOtherThanLoadedRunNoPass) {
  {
    zmq::context_t context;
    zmq::socket_t push(context, zmq::socket_type::push);
    push.set(zmq::sockopt::linger, -1);  // delivered before the context ends
    push.connect(ui::kReloadEndpoint);
    for (const std::string frame : {"loaded\n", "Loaded", "loade", "loadedx"})
      push.send(zmq::buffer(frame), zmq::send_flags::none);
  }
  {
    const ui::ReloadSender reload;  // one real reload after them
    ASSERT_TRUE(eventually([&] { return passes() == 2; })) << text_of(first_log);
  }
  end_first();
  for (const char* record : {"msg=b'loaded\\n'", "msg=b'Loaded'", "msg=b'loade'", "msg=b'loadedx'",
                             "msg=b'loaded'", "loaded1"})
    EXPECT_EQ(count_records(first_log, record), 1u) << record;
  EXPECT_EQ(passes(), 2u);
}

// The peak resident memory of a process, in bytes (VmHWM).
std::size_t peak_memory(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  return 0;
}

TEST_F(SecondStart, AFrameOfManyMegabytesCostsTheWindowNeitherMemoryNorLog) {
  const std::size_t frame_size = 64u << 20;
  const std::size_t memory_before = peak_memory(first_->pid());
  ASSERT_GT(memory_before, 0u);
  const auto log_before = fs::file_size(first_log);
  {
    zmq::context_t context;
    zmq::socket_t push(context, zmq::socket_type::push);
    push.set(zmq::sockopt::linger, 0);
    push.connect(ui::kReloadEndpoint);
    push.send(zmq::buffer(std::string(frame_size, 'l')), zmq::send_flags::none);
    // Gone with the peer; the one reload after it still runs its pass.
    const ui::ReloadSender reload;
    ASSERT_TRUE(eventually([&] { return passes() == 2; })) << text_of(first_log);
  }
  EXPECT_LT(peak_memory(first_->pid()) - memory_before, frame_size / 4);
  EXPECT_LT(fs::file_size(first_log) - log_before, 64u << 10);
  end_first();
  EXPECT_EQ(count_records(first_log, "msg=b'loaded'"), 1u);
}

}  // namespace
