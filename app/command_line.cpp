/*
 * Declares the options with CLI11, parses the arguments and dispatches to the window or to
 * fileops::annonymise. CLI11 holds references to the local settings, so parsing fills them in
 * place and they must outlive the parse. The top level and the runGUI command offer the same
 * options but write to separate GuiSettings, so an option given before the command name does not
 * reach that command's settings. Dispatch starts only after the whole line has been accepted.
 */
#include "app/command_line.h"

#include "app/annonymise_command.h"
#include "platform/platform.h"
#include "ui/launch_gui.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace varnox {
namespace {

// The initial values are the defaults: a switch the user leaves out keeps them, and add_switch
// reads them for the help text.
struct AnnonymiseArguments {
  std::filesystem::path path;
  std::filesystem::path output_dir;
  bool run_gui = true;
  bool file_list = false;
  bool dev = false;
};

// Runs while the options are being declared, for every start. A folder lookup that throws becomes
// help text, "none: " and the reason, so that --help and runs that name both folders still work.
std::string default_text(std::filesystem::path (*folder)()) {
  try {
    return folder().string();
  } catch (const std::exception& error) {
    return std::string("none: ") + error.what();
  }
}

// The "!" makes the --no- form store false. The value must hold its default before the call,
// because the help is built from it: run_gui starts as true and is shown with "(default: on)".
void add_switch(CLI::App& app, const std::string& name, bool& value, const std::string& help) {
  app.add_flag("--" + name + ",!--no-" + name, value,
               help + std::string(value ? " (default: on)" : " (default: off)"));
}

// default_str sets only what the help shows. An omitted folder leaves its optional empty, and
// runGUI looks the platform folder up later.
void add_gui_options(CLI::App& app, GuiSettings& s) {
  app.add_option("--input-dir", s.input_dir,
                 "Input folder: every *.dcm file below it is de-identified into the watch folder")
      ->type_name("DIR")
      ->default_str(default_text(platform::default_input_dir));
  app.add_option("--output-dir", s.output_dir,
                 "Watch folder: receives the de-identified copies IMG_000.dcm, IMG_001.dcm, ...")
      ->type_name("DIR")
      ->default_str(default_text(platform::default_output_dir));
  add_switch(app, "silent-fail", s.silent_fail,
             "Show no message when another instance is running");
  add_switch(app, "clear-files", s.clear_files,
             "Delete every entry directly in the watch folder when the window opens");
  add_switch(app, "clear-files-on-close", s.clear_files_on_close,
             "Delete every entry directly in the watch folder when the window closes");
  add_switch(app, "dev", s.dev,
             "Use the development server on port 8000 of this machine instead of the web site");
}

// Option names as "--dev, --no-dev", without CLI11's "{false}" marks.
class HelpFormatter final : public CLI::Formatter {
 public:
  std::string make_option_name(const CLI::Option* option, bool is_positional) const override {
    if (is_positional) return CLI::Formatter::make_option_name(option, is_positional);
    std::string names;
    // The first name gets its dashes alone and later ones a comma before them; short names come
    // first.
    for (const std::string& name : option->get_snames()) names += (names.empty() ? "-" : ", -") + name;
    for (const std::string& name : option->get_lnames()) names += (names.empty() ? "--" : ", --") + name;
    return names;
  }
};

}  // namespace

void runGUI(bool command_named, const GuiSettings& settings) {
  if (command_named) return;
  std::cout << "run gui" << std::endl;
  // The conditional calls the platform lookup only for an unset folder. value_or would evaluate it
  // each time, and a lookup that throws would then stop a run that had named its folder.
  launchGUI(settings.input_dir ? *settings.input_dir : platform::default_input_dir(),
            settings.output_dir ? *settings.output_dir : platform::default_output_dir(),
            settings.silent_fail, settings.clear_files, settings.clear_files_on_close,
            settings.dev);
}

int run_command_line(int argc, char** argv) {
  CLI::App app{"De-identifies DICOM files into a watch folder, lists them in a window and "
               "uploads them to the web site. With no command, opens the window.",
               "varnox"};
  // Zero or one command: none selects the default action, and two are a parse error.
  app.require_subcommand(0, 1);
  app.formatter(std::make_shared<HelpFormatter>());

  GuiSettings default_action;
  add_gui_options(app, default_action);

  GuiSettings gui_command;
  CLI::App* gui = app.add_subcommand("runGUI", "Open the window (as with no command)");
  add_gui_options(*gui, gui_command);

  AnnonymiseArguments a;
  CLI::App* anon = app.add_subcommand(
      "annonymise",
      "De-identify the top-level *.dcm files of a folder, one file, or every file named in a "
      "list file into IMG_000.dcm, IMG_001.dcm, ... in OUTPUT_DIR; or open the window on them");
  anon->add_option("PATH", a.path, "A folder, a DICOM file, or a list file (one path per line)")
      ->required();
  anon->add_option("OUTPUT_DIR", a.output_dir, "Folder that receives the de-identified copies")
      ->required();
  add_switch(*anon, "run-gui", a.run_gui,
             "Open the window with PATH as its input folder and OUTPUT_DIR as its watch folder "
             "(emptied when the window closes) instead of de-identifying here");
  add_switch(*anon, "file-list", a.file_list, "PATH is a list file: one input path per line");
  add_switch(*anon, "dev", a.dev, "With the window: use the development server");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 reports --help as a ParseError too. exit prints the help or the error message and
    // returns the matching status, 0 for help.
    return app.exit(error);
  }

  // The default action runs first and acts only when no command was named.
  runGUI(!app.get_subcommands().empty(), default_action);
  // Passes false because the command itself asks for the window; true would make runGUI return at
  // once.
  if (gui->parsed()) runGUI(false, gui_command);
  if (anon->parsed()) {
    const auto written = fileops::annonymise(a.path, a.output_dir, a.run_gui, a.file_list, a.dev);
    // Without the window every run that ends well has written a copy; no copy
    // means the error was logged (or "Invalid path" printed), and a script
    // that calls the command must be able to tell. The window's runs give no
    // path either way and keep their status.
    if (!a.run_gui && !written) return 1;
  }
  return 0;
}

}  // namespace varnox
