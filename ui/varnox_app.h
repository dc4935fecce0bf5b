#pragma once
// The application object: settings, shared state, widgets and every handler
// of the main window. Handlers of the server session are defined in server/,
// the operations on listed files in ui/operations*.cpp.
#include "server/ordered_map.h"
#include "ui/progress.h"
#include "server/shared_state.h"

#include <wx/wx.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class wxHyperlinkCtrl;
class wxSingleInstanceChecker;
class wxGauge;
class wxListEvent;

namespace fileops { class DicomDataset; }
namespace server { class HttpSession; }

namespace ui {

class SortableList;
class SeriesGrid;
class ReloadListener;

// Production site unless `dev`: then plain HTTP on port 8000 of this machine.
std::string site_url(bool dev);

// Per series: the fields of its last listed file.
struct SeriesDetails {
  std::string series_description;
  std::string study_description;
  std::string name;
};

using SeriesMap = OrderedMap<std::string, std::vector<std::filesystem::path>>;
using SeriesDetailsMap = OrderedMap<std::string, SeriesDetails>;

class Varnox : public wxApp {
 public:
  Varnox(std::filesystem::path input_dir = {}, std::filesystem::path output_dir = {},
         bool silent_fail = false, bool clear_files = true, bool clear_files_on_close = true,
         bool dev = false);
  ~Varnox() override;

  bool OnInit() override;
  int OnExit() override;

  // Errors that escape a handler end that handler only: they are logged with
  // a stack trace and the window stays.
  void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor,
                        wxEvent& event) const override;
  bool ProcessEvent(wxEvent& event) override;
  bool OnExceptionInMainLoop() override;
  void OnUnhandledException() override;

  // Main frame
  void onKeyPress(wxKeyEvent& event);
  void OnAboutBox();
  static wxString about_description(const std::filesystem::path& watch_dir);
  void my_listener(const std::string& message, const std::optional<std::string>& arg2 = {});

  // Watch folder and file map
  void LoadDir(const std::optional<std::filesystem::path>& folder = {},
               bool clear_file_detail_map = false);
  void AddFile(const std::filesystem::path& path);
  void RemoveFile(const std::filesystem::path& path);
  void ClearFiles(bool load_dir = true);
  void ClearFiles(wxCommandEvent& event);

  // Sortable list
  void OnColumnClick(wxListEvent& event);
  void OnColRightClick(wxListEvent& event);

  // Reload channel: a reload message runs the pass over the object's own
  // folders while the main window is up, and is dropped otherwise.
  void reload();
  // The main frame closes, or the start failed: reloads stop acting and the
  // listener lets go of its port; the duplicate check stops asking.
  void end_main_window();

  // Anonymise pass
  void AnnonymiseFilesInDir(const std::filesystem::path& input_dir,
                            const std::filesystem::path& output_dir);

  // Detail records and list rebuild
  FileDetailRecord add_datails_to_file_detail_map(const fileops::DicomDataset& dataset,
                                                  const std::filesystem::path& file);
  void UpdateListCtrl();
  void populate_series_grid();

  // Progress display: the area is shown while the returned scope lives.
  ProgressScope progress(int total, const std::string& text = "Working");

  // Server session (server/)
  void Login(wxCommandEvent& event);
  void check_image_hashes(wxTimerEvent& event);
  void OnFileUpload(wxMouseEvent& event);
  void upload();
  void upload_complete_message(const nlohmann::ordered_json& upload_file_list,
                               const nlohmann::ordered_json& duplicate_file_list);

  // Operations on listed files (ui/operations*.cpp)
  void ShowPopupMenu(wxListEvent& event);
  void DeleteItems(wxCommandEvent& event);
  void ViewDicom(wxCommandEvent& event);
  void OnDragInit(wxMouseEvent& event);
  void ReAnnonymiseFiles(wxCommandEvent& event);
  void ReorderFiles(wxCommandEvent& event);

  // Settings, set once by the constructor
  std::filesystem::path dir;
  std::filesystem::path input_dir;
  std::string base_site_url;
  bool login_success = false;
  FileMap files;
  SeriesMap series_map;
  SeriesDetailsMap series_map_details;
  bool silent_fail = false;
  bool clear_files_on_start = true;
  bool clear_files_on_close = true;
  std::shared_ptr<server::HttpSession> rqst;

  // Single-instance guard
  wxString name;
  std::unique_ptr<wxSingleInstanceChecker> instance;

  // Main frame and shared state made by OnInit (widgets are owned by their parents)
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  FileDetailMap file_detail_map;
  VerdictMap file_duplicate_check;
  SortableList* list_ctrl = nullptr;
  SeriesGrid* series_grid = nullptr;
  wxBoxSizer* panel_sizer = nullptr;
  wxHyperlinkCtrl* link_rapid_upload = nullptr;
  wxHyperlinkCtrl* link_long_upload = nullptr;
  wxButton* drag_button = nullptr;
  wxButton* upload_button = nullptr;
  wxButton* login_button = nullptr;
  wxButton* clear_files_button = nullptr;
  wxButton* refresh_files_button = nullptr;
  wxButton* reorder_files_button = nullptr;
  wxButton* reannonymise_files_button = nullptr;
  wxButton* manual_load_button = nullptr;
  wxBoxSizer* progress_sizer = nullptr;
  wxGauge* progress_bar = nullptr;
  wxStaticText* progress_text = nullptr;
  bool image_hash_check_in_progress = false;
  std::unique_ptr<wxTimer> duplicate_check_timer;

  // Repaints of the progress area while the GUI thread is busy.
  RepaintThrottle progress_repaint;

  // From the end of a successful start until the main frame closes.
  bool main_window_up = false;

  // The reload listener's link to this object. Declared last so that it is
  // let go first: no posted pass can reach a half-destroyed application.
  std::unique_ptr<ReloadListener> zmq_thread;

 private:
  // AddFile with the file's whole-file hash already computed.
  void add_hashed_file(const std::filesystem::path& path, const std::string& hash);
  bool single_instance_guard();
  void build_main_frame();
  void bind_handlers_1_to_4();
  void bind_handlers_5_to_10();
};

}  // namespace ui
