#include "ui/varnox_app.h"

#include "base/logging.h"
#include "ui/error_report.h"
#include "ui/folder_listing.h"
#include "ui/reload_channel.h"
#include "ui/series_grid.h"
#include "ui/sortable_list.h"

#include <wx/aboutdlg.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#ifndef VARNOX_SITE_URL
// Set only if the build defines none, so a build flag can choose the site.
#define VARNOX_SITE_URL "https://varnox.invalid"
#endif

namespace ui {

std::string site_url(bool dev) { return dev ? "http://localhost:8000" : VARNOX_SITE_URL; }

// Only stores settings and logs the folders; windows and the timer wait for OnInit, when wx is
// ready. The two path parameters have been moved from, so the body reads the members instead.
Varnox::Varnox(std::filesystem::path input_dir_arg, std::filesystem::path output_dir,
               bool silent_fail_arg, bool clear_files, bool clear_files_on_close_arg, bool dev)
    : dir(std::move(output_dir)), input_dir(std::move(input_dir_arg)) {
  varnox::log_debug("Input dir: " + input_dir.string());
  varnox::log_debug("Output dir: " + dir.string());
  base_site_url = site_url(dev);
  login_success = false;
  silent_fail = silent_fail_arg;
  clear_files_on_start = clear_files;
  clear_files_on_close = clear_files_on_close_arg;
}

// Defined here because the unique_ptr members need the full types of wxSingleInstanceChecker and
// ReloadListener, which the header only forward-declares.
Varnox::~Varnox() = default;

bool Varnox::OnInit() {
  if (!single_instance_guard()) return false;
  // Clearing the watch folder (at start, at exit, "Clear files") would
  // delete the input files themselves.
  if (same_folder(input_dir, dir))
    throw std::invalid_argument("The watch folder is the input folder (" + dir.string() +
                                "): choose another output folder");
  // Emptying the watch folder would delete an input that lies inside it.
  if ((clear_files_on_start || clear_files_on_close) && lies_within(input_dir, dir))
    throw std::invalid_argument("The input (" + input_dir.string() +
                                ") lies inside the watch folder (" + dir.string() +
                                "), which is emptied: choose another output folder");
  zmq_thread = start_reload_listener([this] { CallAfter(&Varnox::reload); });
  build_main_frame();
  AnnonymiseFilesInDir(input_dir, dir);
  Bind(wxEVT_KEY_DOWN, &Varnox::onKeyPress, this);
  image_hash_check_in_progress = false;
  duplicate_check_timer = std::make_unique<wxTimer>();
  // No owner window: its events reach the application object, told apart by this id.
  duplicate_check_timer->SetOwner(duplicate_check_timer.get(), wxWindow::NewControlId());
  Bind(wxEVT_TIMER, &Varnox::check_image_hashes, this, duplicate_check_timer->GetId());
  duplicate_check_timer->Start(2000, wxTIMER_CONTINUOUS);
  if (!wxApp::OnInit()) return false;
  main_window_up = true;
  return true;
}

void Varnox::reload() {
  // A reload posted before a start failed, or after the main frame closed
  // while another window keeps the process alive, finds no window to fill.
  if (!main_window_up) {
    varnox::logger().warn("Reload dropped: the main window is not open");
    return;
  }
  AnnonymiseFilesInDir(input_dir, dir);
}

void Varnox::end_main_window() {
  main_window_up = false;
  zmq_thread.reset();
  if (duplicate_check_timer) duplicate_check_timer->Stop();
}

bool Varnox::single_instance_guard() {
  name = wxString::Format("SingleApp-%s", wxGetUserId());
  instance = std::make_unique<wxSingleInstanceChecker>(name);
  if (!instance->IsAnotherRunning()) return true;
  varnox::log_debug("Another instance detected");
  // Lives through the pause, which gives the frame its time to be delivered.
  const ReloadSender reload;
  varnox::log_debug("Trigger refresh");
  std::this_thread::sleep_for(std::chrono::seconds(5));
  if (!silent_fail) {
    // This process has no window of its own: the box must not open under the
    // running instance's always-on-top main window.
    wxMessageDialog box(nullptr, "Another instance is running", "ERROR",
                        wxOK | wxCENTRE | wxSTAY_ON_TOP);
    box.ShowModal();
  }
  return false;
}

void Varnox::build_main_frame() {
  frame = new wxFrame(nullptr, wxID_ANY, "Tovask", wxDefaultPosition, wxSize(300, 300),
                      wxDEFAULT_FRAME_STYLE | wxSTAY_ON_TOP);
  // Other windows (a Viewer) may keep the process alive after the main frame
  // is gone: nothing may act on its widgets from then on.
  frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    end_main_window();
    event.Skip();
  });
  frame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == frame) end_main_window();
    event.Skip();
  });
  panel = new wxPanel(frame, wxID_ANY);
  file_detail_map = {};
  file_duplicate_check = {};
  list_ctrl = new SortableList(panel, 8);
  series_grid = new SeriesGrid(panel);
  if (clear_files_on_start) ClearFiles(false);
  panel_sizer = new wxBoxSizer(wxVERTICAL);

  link_rapid_upload = new wxHyperlinkCtrl(panel, wxID_ANY, "Rapid Tovask",
                                          base_site_url + "/rapids/create/");
  link_long_upload = new wxHyperlinkCtrl(panel, wxID_ANY, "Long Series",
                                         base_site_url + "/longs/create/series");
  auto* hoz_links = new wxBoxSizer(wxHORIZONTAL);
  hoz_links->Add(link_rapid_upload, 1, wxEXPAND);
  hoz_links->Add(link_long_upload, 1, wxEXPAND);
  panel_sizer->Add(hoz_links, 1, wxEXPAND);

  drag_button = new wxButton(panel, wxID_ANY, "Click here to drag files");
  upload_button = new wxButton(panel, wxID_ANY, "Click here to upload files");
  upload_button->Hide();
  bind_handlers_1_to_4();

  static const char* const headings[] = {"Filename", "Examination", "Instance Number", "Name",
                                         "Series Description", "Slice location", "Hash",
                                         "Series Instance UID"};
  for (long i = 0; i < 8; ++i) list_ctrl->InsertColumn(i, headings[i]);

  login_button = new wxButton(panel, wxID_ANY, "Login");
  login_button->SetForegroundColour(*wxBLUE);
  clear_files_button = new wxButton(panel, wxID_ANY, "Clear files");
  refresh_files_button = new wxButton(panel, wxID_ANY, "Refresh");
  reorder_files_button = new wxButton(panel, wxID_ANY, "Reorder");
  reannonymise_files_button = new wxButton(panel, wxID_ANY, "Reannonymise");
  manual_load_button = new wxButton(panel, wxID_ANY, "Load");
  bind_handlers_5_to_10();

  auto* hoz = new wxBoxSizer(wxHORIZONTAL);
  for (wxButton* button : {login_button, clear_files_button, refresh_files_button,
                           reorder_files_button, reannonymise_files_button, manual_load_button})
    hoz->Add(button, 1, wxEXPAND);
  panel_sizer->Add(hoz, 1, wxEXPAND);
  panel_sizer->Add(series_grid, 2, wxEXPAND);
  panel_sizer->Add(list_ctrl, 8, wxEXPAND);
  panel_sizer->Add(drag_button, 2, wxEXPAND);
  panel_sizer->Add(upload_button, 2, wxEXPAND);

  progress_sizer = new wxBoxSizer(wxVERTICAL);
  progress_bar = new wxGauge(panel, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize,
                             wxGA_HORIZONTAL | wxGA_PROGRESS);
  progress_text = new wxStaticText(panel, wxID_ANY, "Text");
  progress_sizer->Add(progress_bar, 2, wxEXPAND);
  progress_sizer->Add(progress_text, 2, wxEXPAND);
  panel_sizer->Add(progress_sizer, 2, wxEXPAND);
  progress_sizer->ShowItems(false);

  panel->SetSizer(panel_sizer);
  panel->SetAutoLayout(true);
  panel_sizer->Fit(panel);
  frame->Show();
}

void Varnox::bind_handlers_1_to_4() {
  // These two react to the mouse press itself, not to wxEVT_BUTTON, which comes with the release.
  Bind(wxEVT_LEFT_DOWN, &Varnox::OnDragInit, this, drag_button->GetId());
  Bind(wxEVT_LEFT_DOWN, &Varnox::OnFileUpload, this, upload_button->GetId());
  // Arrives here only because SortableList's own click handlers call Skip.
  Bind(wxEVT_LIST_COL_CLICK, &Varnox::OnColumnClick, this);
  Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &Varnox::ShowPopupMenu, this, list_ctrl->GetId());
}

void Varnox::bind_handlers_5_to_10() {
  Bind(wxEVT_BUTTON, &Varnox::Login, this, login_button->GetId());
  // The cast picks the event overload; ClearFiles(bool) shares the name, so the bare address would
  // be ambiguous.
  Bind(wxEVT_BUTTON, static_cast<void (Varnox::*)(wxCommandEvent&)>(&Varnox::ClearFiles), this,
       clear_files_button->GetId());
  // Rescans with LoadDir's defaults, which keep the detail cache and the verdicts; "Clear files"
  // drops both.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { LoadDir(); }, refresh_files_button->GetId());
  Bind(wxEVT_BUTTON, &Varnox::ReorderFiles, this, reorder_files_button->GetId());
  Bind(wxEVT_BUTTON, &Varnox::ReAnnonymiseFiles, this, reannonymise_files_button->GetId());
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AnnonymiseFilesInDir(input_dir, dir); },
       manual_load_button->GetId());
}

int Varnox::OnExit() {
  // wx has destroyed the windows by now, so the list must not be reloaded.
  if (clear_files_on_close) ClearFiles(false);
  return wxApp::OnExit();
}

void Varnox::onKeyPress(wxKeyEvent& event) {
  const int keycode = event.GetKeyCode();
  varnox::log_debug(std::to_string(keycode));
  if (keycode == WXK_F1) {
    varnox::log_debug("you pressed the F1!");
    OnAboutBox();
  } else {
    // Lets wx go on with its normal handling of the key, such as turning it into character input.
    event.Skip();
  }
}

wxString Varnox::about_description(const std::filesystem::path& watch_dir) {
  const std::string indent(8, ' ');
  return wxString::FromUTF8("\n" + indent + "An upload/export tool\n\n" + indent + "Settings\n" +
                            indent + "--------\n" + indent + "Watch dir: " + watch_dir.string() +
                            "\n");
}

void Varnox::OnAboutBox() {
  wxAboutDialogInfo info;
  info.SetName("Mirelon");
  info.SetVersion("0.1");
  info.SetDescription(about_description(dir));
  info.SetLicence("GPL");
  // Without a parent the toolkit's About box opens under the always-on-top frame.
  wxAboutBox(info, frame);
}

void Varnox::my_listener(const std::string& message, const std::optional<std::string>& arg2) {
  varnox::log_debug("Received the following message: " + message);
  if (arg2 && !arg2->empty()) varnox::log_debug("Received another arguments: " + *arg2);
}

void Varnox::OnColumnClick(wxListEvent& event) {
  list_ctrl->Refresh();
  event.Skip();
}

void Varnox::OnColRightClick(wxListEvent& event) {
  wxListItem column;
  column.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH | wxLIST_MASK_FORMAT);
  list_ctrl->GetColumn(event.GetColumn(), column);
  varnox::log_debug("column " + std::to_string(event.GetColumn()) + ": " +
                    column.GetText().utf8_string() + ", width " +
                    std::to_string(column.GetWidth()));
}

// Errors escaping handlers: every handler the toolkit calls passes through
// CallEventHandler; posted calls on the application object through ProcessEvent.
void Varnox::CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor,
                              wxEvent& event) const {
  try {
    wxApp::CallEventHandler(handler, functor, event);
  } catch (...) {
    log_current_error("event handler");
  }
}

bool Varnox::ProcessEvent(wxEvent& event) {
  try {
    return wxApp::ProcessEvent(event);
  } catch (...) {
    log_current_error("posted call");
    // Reporting the event as handled keeps wx from looking for another handler.
    return true;
  }
}

bool Varnox::OnExceptionInMainLoop() {
  log_current_error("event loop");
  // true keeps the event loop running; false would end it.
  return true;
}

// Last stop: wx calls this when an exception has left the main loop, and the program ends after
// it.
void Varnox::OnUnhandledException() { log_current_error("event loop"); }

}  // namespace ui
