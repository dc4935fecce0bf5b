// The main window's end, while its process lives on: after a failed start
// (its "ERROR" box still open) and after the main frame closed beside a
// Viewer. From then on no reload acts and the reload port is free; a reload
// posted before is logged and dropped. Also what the windows that open over
// the main window carry (stay on top, size), and the drag-out from a watch
// folder given as a relative path, onto another program's window.
#include "tests/operations/real_program.h"
#include "tests/ui/window_harness.h"

#include "ui/folder_listing.h"
#include "ui/reload_channel.h"

#include <zmq.hpp>

#include <algorithm>
#include <sstream>

using namespace uitest;
using namespace realprogram;

namespace {

// Whether this process can bind the fixed reload port now.
bool reload_port_free() {
  zmq::context_t context;
  zmq::socket_t probe(context, zmq::socket_type::pull);
  try {
    probe.bind(ui::kReloadEndpoint);
    return true;
  } catch (const zmq::error_t&) {
    return false;
  }
}

bool stays_on_top(const std::string& title) {
  return window_properties(title, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos;
}

// Real programs on the test's folders. The main window opens at the top left
// of a display without a window manager: 300 x 300, its first list row at
// y 120 to 143, the drag button at y 264 to 300.
class MainWindowEnd : public WindowTest {
 protected:
  std::vector<std::string> options(const fs::path& in, const fs::path& out, bool silent) const {
    std::vector<std::string> o{"--input-dir", in.string(), "--output-dir", out.string()};
    if (silent) o.push_back("--silent-fail");
    return o;
  }
  // The first pass has ended with the list rebuild, and the listener is up.
  bool listed(const fs::path& log) const {
    return count_records(log, "idle") == 1 && text_of(log).find("in map") != std::string::npos;
  }
  // "View Dicom" from the context menu of the first row, as a user picks it.
  static bool open_viewer_of_first_row() {
    return fake_input("move 60 130 sleep 200 press 3 sleep 50 release 3 sleep 700 "
                      "key Down sleep 100 key Down sleep 100 key Return");
  }
  std::size_t passes(const fs::path& log) const { return count_records(log, "AnnonymiseFilesInDir"); }

  fs::path first_log = tmp / "first.log", second_log = tmp / "second.log";
};

TEST_F(MainWindowEnd, ASecondStartWhileAFailedStartShowsItsBoxRunsNoPassThere) {
  testsupport::write_synthetic_dicom(input / "a.dcm", image(1));
  testsupport::write_bytes(input / "bad.dcm", "not dicom");
  Program first(options(input, watch, false), home, first_log);
  ASSERT_TRUE(eventually([] { return window_shown("ERROR"); })) << text_of(first_log);
  // The listener ended before the box opened, and let go of its port.
  EXPECT_EQ(count_records(first_log, "[warning] Reload listener stopped"), 1u);
  EXPECT_TRUE(reload_port_free());
  const std::vector<std::string> written = watch_names();

  Program second(options(input, watch, true), home, second_log);
  EXPECT_EQ(second.wait(), 1);
  EXPECT_TRUE(first.running()) << text_of(first_log);
  ASSERT_TRUE(close_window("ERROR"));
  EXPECT_EQ(first.wait(), 1) << text_of(first_log);  // a failed start's status, no signal
  EXPECT_EQ(passes(first_log), 1u);
  EXPECT_EQ(text_of(first_log).find("posted call failed"), std::string::npos);
  EXPECT_EQ(watch_names(), written);
}

TEST_F(MainWindowEnd, ASecondStartAfterTheMainWindowClosedBesideAViewerFindsNoListener) {
  testsupport::write_synthetic_dicom(input / "a.dcm", image(1));
  Program first(options(input, watch, true), home, first_log);
  ASSERT_TRUE(eventually([&] { return listed(first_log); })) << text_of(first_log);
  ASSERT_TRUE(open_viewer_of_first_row());
  ASSERT_TRUE(eventually([] { return window_shown("Viewer"); })) << text_of(first_log);
  // Both windows stay on top: the Viewer does not open under the main window.
  EXPECT_TRUE(stays_on_top("Tovask"));
  EXPECT_TRUE(stays_on_top("Viewer"));

  ASSERT_TRUE(close_window("Tovask"));
  ASSERT_TRUE(eventually([&] { return count_records(first_log, "[warning] Reload listener stopped") == 1; }))
      << text_of(first_log);
  EXPECT_TRUE(reload_port_free());
  Program second(options(input, watch, true), home, second_log);
  EXPECT_EQ(second.wait(), 1);
  // The Viewer keeps the first process alive, and it goes on without a pass.
  EXPECT_TRUE(first.running()) << text_of(first_log);
  ASSERT_TRUE(window_shown("Viewer"));
  EXPECT_EQ(watch_names(), (std::vector<std::string>{"IMG_000.dcm"}));

  // Its last window closed, the process ends normally and empties the watch folder.
  ASSERT_TRUE(close_window("Viewer"));
  EXPECT_EQ(first.wait(), 0) << text_of(first_log);
  EXPECT_TRUE(fs::is_empty(watch));
  EXPECT_EQ(passes(first_log), 1u);
}

// The toolkit's About box is no modal dialog: without the main frame as its
// parent it would open under it.
TEST_F(MainWindowEnd, TheAboutBoxOpensAboveTheMainWindow) {
  testsupport::write_synthetic_dicom(input / "a.dcm", image(1));
  Program first(options(input, watch, true), home, first_log);
  ASSERT_TRUE(eventually([&] { return listed(first_log); })) << text_of(first_log);
  ASSERT_TRUE(fake_input("move 150 150 sleep 200 key F1"));
  ASSERT_TRUE(eventually([] { return window_shown("About Mirelon"); })) << text_of(first_log);
  const std::string transient_for = window_properties("About Mirelon", "WM_TRANSIENT_FOR");
  const std::size_t id = transient_for.find("# 0x");
  ASSERT_NE(id, std::string::npos) << transient_for;
  const std::string about_parent = transient_for.substr(id + 2, transient_for.find_first_of("\n", id) - id - 2);
  EXPECT_NE(command_output("xwininfo -name Tovask").find("Window id: " + about_parent + " "), std::string::npos)
      << transient_for;
  ASSERT_TRUE(close_window("Tovask"));
  EXPECT_EQ(first.wait(), 0);
}

// The dropped uri-list as paths, in order.
std::vector<std::string> dropped_paths(const std::string& uri_list) {
  std::vector<std::string> paths;
  std::istringstream lines(uri_list);
  for (std::string line; std::getline(lines, line);) {
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\0'; }),
               line.end());
    if (line.empty()) continue;
    EXPECT_EQ(line.rfind("file://", 0), 0u) << line;
    paths.push_back(line.substr(7));
  }
  return paths;
}

TEST_F(MainWindowEnd, DraggingOutOfARelativeWatchFolderDropsEveryFileByItsAbsolutePath) {
  for (std::uint16_t seed = 1; seed <= 3; ++seed)
    testsupport::write_synthetic_dicom(input / ("in_" + std::to_string(seed) + ".dcm"), image(seed));
  const fs::path dropped = tmp / "dropped";
  // The watch folder as `varnox --output-dir out` names it, run in tmp.
  Program first(options(input, "out", true), home, first_log, tmp.path());
  ASSERT_TRUE(eventually([&] { return listed(first_log); })) << text_of(first_log);
  Program target({dropped.string()}, home, tmp / "target.log", {}, X_DROP_TARGET);
  ASSERT_TRUE(eventually([] { return window_shown("DropTarget"); }));

  // Press on "Click here to drag files", move over the other window, let go.
  ASSERT_TRUE(fake_input("move 150 282 sleep 200 press 1 sleep 200 move 170 270 sleep 100 "
                         "move 300 200 sleep 100 move 550 150 sleep 200 move 560 160 sleep 300 "
                         "release 1"));
  EXPECT_EQ(target.wait(), 0);
  std::vector<std::string> expected;
  for (const fs::path& file : ui::list_folder(tmp / "out")) expected.push_back((fs::canonical(tmp / "out") / file.filename()).string());
  ASSERT_EQ(expected.size(), 3u);
  std::vector<std::string> got = dropped_paths(text_of(dropped));
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected) << text_of(dropped).size() << " bytes dropped";
  // The list and the log keep the folder as it was given.
  EXPECT_NE(text_of(first_log).find("['IMG_000.dcm', "), std::string::npos);
  EXPECT_NE(text_of(first_log).find("out=out/IMG_000.dcm"), std::string::npos);
  ASSERT_TRUE(close_window("Tovask"));
  EXPECT_EQ(first.wait(), 0);
}

TEST_F(MainWindowEnd, AReloadPostedBeforeTheMainFrameClosesIsLoggedAndDropped) {
  testsupport::write_synthetic_dicom(input / "a.dcm", image(1));
  ui::Varnox& app = start();
  EXPECT_FALSE(reload_port_free());
  LogCapture log;
  {
    const ui::ReloadSender reload;
    ASSERT_TRUE(eventually([&] { return has_record(log, "debug", "loaded1") && wxTheApp->HasPendingEvents(); }));
  }
  app.frame->Close();
  EXPECT_TRUE(reload_port_free());
  EXPECT_TRUE(has_record(log, "warning", "Reload listener stopped"));
  wxTheApp->ProcessPendingEvents();  // the reload posted before the close
  EXPECT_TRUE(has_record(log, "warning", "Reload dropped: the main window is not open"));
  const auto texts = debug_texts(log);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "AnnonymiseFilesInDir"), 0);
}

}  // namespace
