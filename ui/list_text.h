#pragma once
// One-line text form of a list of values for debug records: ['a', 'b'].
#include <string>
#include <vector>

namespace ui {

std::string list_text(const std::vector<std::string>& values);

}  // namespace ui
