#pragma once
// The few things the login reads from a page, found by a real HTML parser
// (gumbo), as lenient as a browser with broken markup.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

struct HtmlElement {
  std::vector<std::pair<std::string, std::string>> attributes;  // in source order
  // The value of the attribute of that name; none when it is absent.
  std::optional<std::string> attribute(std::string_view name) const;
};

class HtmlPage {
 public:
  explicit HtmlPage(std::string_view bytes);

  // The first `input` element in document order.
  const std::optional<HtmlElement>& first_input() const { return first_input_; }
  bool has_button() const { return has_button_; }
  // Whether the first `button` element holds, at any depth, a text node whose
  // whole text equals `text` exactly. False when the page has no button.
  bool first_button_has_text(std::string_view text) const;

 private:
  std::optional<HtmlElement> first_input_;
  bool has_button_ = false;
  std::vector<std::string> first_button_texts_;
};

}  // namespace server
