// A second start of the program against a running instance, with real
// processes on the fixed reload port: it opens no window, the running
// instance runs one pass over its own folders per reload message, and frames
// other than "loaded" run none.
#include "tests/ui/window_harness.h"

#include "ui/gui_lifetime.h"
#include "ui/reload_channel.h"

#include <zmq.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

using namespace uitest;

namespace {

// The program with its own HOME; standard output and error both go to `log`.
class Program {
 public:
  Program(const std::vector<std::string>& options, const fs::path& home, const fs::path& log) {
    std::vector<std::string> args{VARNOX_EXECUTABLE};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<std::string> env{"HOME=" + home.string()};
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "HOME=", 5) != 0) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start the program");
  }
  ~Program() {
    if (!status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Waits for the end of the process: its exit status.
  int wait() {
    if (!status_) {
      int s = 0;
      waitpid(pid_, &s, 0);
      status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    }
    return *status_;
  }

 private:
  pid_t pid_ = 0;
  std::optional<int> status_;
};

std::string text_of(const fs::path& file) {
  return fs::exists(file) ? testsupport::read_bytes(file) : std::string();
}

// Lines of a log that end with "] " + record (the logger's own prefix first).
std::size_t count_records(const fs::path& log, const std::string& record) {
  const std::string text = text_of(log), tail = "] " + record + "\n";
  std::size_t n = 0;
  for (std::size_t pos = 0; (pos = text.find(tail, pos)) != std::string::npos; pos += tail.size()) ++n;
  return n;
}

// Waits until `done` holds; the cap only keeps a broken start from hanging.
template <typename F>
bool eventually(F done) {
  for (int i = 0; i < 1200; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

bool window_shown(const std::string& title) {
  std::string out;
  if (FILE* p = popen(("xwininfo -name '" + title + "' 2>/dev/null").c_str(), "r")) {
    std::array<char, 4096> buf;
    while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    pclose(p);
  }
  return out.find("Map State: IsViewable") != std::string::npos;
}

bool close_window(const std::string& title) {
  return std::system((std::string(X_CLOSE_WINDOW) + " '" + title + "'").c_str()) == 0;
}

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

 private:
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

}  // namespace
