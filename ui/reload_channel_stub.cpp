// Stand-in for the reload channel until its implementation lands.
#include "ui/reload_channel.h"

namespace ui {

void send_reload_message(const std::string&) {}
void start_reload_listener(std::function<void()>, const std::string&) {}

}  // namespace ui
