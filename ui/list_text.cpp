/*
 * Quotes and joins values into one line, backslash-escaping quotes and backslashes; an empty list
 * gives [].
 */
#include "ui/list_text.h"

namespace ui {

std::string list_text(const std::vector<std::string>& values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) text += ", ";
    text += "'";
    for (char c : values[i]) {
      if (c == '\\' || c == '\'') text += '\\';
      text += c;
    }
    text += "'";
  }
  return text + "]";
}

}  // namespace ui
