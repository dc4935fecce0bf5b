#include "ui/drawing_yield.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <memory>
#include <vector>

namespace ui {
namespace {

bool is_drawing(wxEventType type) {
  return type == wxEVT_PAINT || type == wxEVT_ERASE_BACKGROUND || type == wxEVT_NC_PAINT ||
         type == wxEVT_SIZE || type == wxEVT_MOVE;
}

// The toolkit's yield for drawing events still lets through pointer moves,
// the close button, focus changes and timer ticks. This holds them back and
// hands them to the event loop afterwards.
class DrawingOnly : public wxEventFilter {
 public:
  DrawingOnly() { wxEvtHandler::AddFilter(this); }
  ~DrawingOnly() override {
    wxEvtHandler::RemoveFilter(this);
    for (auto& [target, event] : held_) target->QueueEvent(event.release());
  }

  int FilterEvent(wxEvent& event) override {
    if (is_drawing(event.GetEventType())) return Event_Skip;
    if (event.GetEventType() == wxEVT_TIMER &&
        !static_cast<wxTimerEvent&>(event).GetTimer().IsOneShot())
      return Event_Ignore;
    if (wxEvtHandler* target = target_of(event)) held_.emplace_back(target, event.Clone());
    return Event_Ignore;
  }

 private:
  static wxEvtHandler* target_of(const wxEvent& event) {
    wxObject* object = event.GetEventObject();
    if (auto* window = dynamic_cast<wxWindow*>(object)) return window->GetEventHandler();
    return dynamic_cast<wxEvtHandler*>(object);
  }

  std::vector<std::pair<wxEvtHandler*, std::unique_ptr<wxEvent>>> held_;
};

struct PostedCallsHeld {
  PostedCallsHeld() { wxTheApp->SuspendProcessingOfPendingEvents(); }
  ~PostedCallsHeld() { wxTheApp->ResumeProcessingOfPendingEvents(); }
};

}  // namespace

void draw_now() {
#ifdef __WXGTK__
  // GTK lays out and draws only from its own main loop, so Update() alone
  // shows nothing: let the loop run for drawing and sizing events only.
  DrawingOnly filter;
  PostedCallsHeld posted;
  std::unique_ptr<wxEventLoopBase> temporary;
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (!loop) {
    temporary.reset(wxTheApp->GetTraits()->CreateEventLoop());
    loop = temporary.get();
  }
  loop->YieldFor(wxEVT_CATEGORY_UI);
#endif
}

}  // namespace ui
