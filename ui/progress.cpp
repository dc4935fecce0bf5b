#include "ui/progress.h"

#include "ui/drawing_yield.h"
#include "ui/varnox_app.h"

#include <wx/gauge.h>

namespace ui {
namespace {

// Paints the gauge and its label now. The GUI thread does not return to the
// event loop while the operation runs, so nothing else would show them.
void repaint_progress_area(Varnox& gui) {
  gui.progress_bar->Update();
  gui.progress_text->Update();
  draw_now();
}

}  // namespace

bool RepaintThrottle::due(Clock::time_point now) {
  if (last_ && now - *last_ < interval_) return false;
  last_ = now;
  return true;
}

void P::update(int n) {
  gui.progress_bar->SetValue(n);
  gui.progress_text->SetLabel(wxString::FromUTF8(text + " : " + std::to_string(n)));
  if (gui.progress_repaint.due(RepaintThrottle::Clock::now())) repaint_progress_area(gui);
}

ProgressScope::ProgressScope(Varnox& gui, int total, const std::string& text)
    : handle_(gui, total, text) {
  gui.progress_text->SetLabel(wxString::FromUTF8(text));
  gui.progress_bar->SetRange(total);
  gui.progress_sizer->ShowItems(true);
  gui.panel->Layout();
  gui.progress_repaint.force(RepaintThrottle::Clock::now());
  repaint_progress_area(gui);
}

ProgressScope::~ProgressScope() {
  Varnox& gui = handle_.gui;
  gui.progress_sizer->ShowItems(false);
  gui.panel->Layout();
}

ProgressScope Varnox::progress(int total, const std::string& text) {
  return ProgressScope(*this, total, text);
}

}  // namespace ui
