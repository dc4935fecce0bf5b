/*
 * Parses a page once, in the constructor, and keeps only copies of what later queries need: the
 * attributes of the first input and the texts inside the first button. The gumbo tree is freed
 * when the constructor ends, so nothing stored may point into it.
 */
#include "server/html_page.h"

#include <gumbo.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace server {

namespace {

struct OutputDeleter {
  void operator()(GumboOutput* output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

// Template nodes keep their tag, children and attributes in the same v.element member as ordinary
// elements, so both kinds can be walked alike.
bool is_element(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

// Checks a node before its children and the children from left to right, so the first match is the
// first in document order.
const GumboNode* find_first(const GumboNode* node, GumboTag tag) {
  if (!is_element(node)) return nullptr;
  if (node->v.element.tag == tag) return node;
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i)
    if (const GumboNode* found = find_first(static_cast<const GumboNode*>(children.data[i]), tag))
      return found;
  return nullptr;
}

// Each text node becomes its own entry, untrimmed and unjoined. A button holding "Log <b>in</b>"
// yields "Log " and "in", so asking for "Log in" finds nothing.
void collect_texts(const GumboNode* node, std::vector<std::string>& texts) {
  if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA ||
      node->type == GUMBO_NODE_WHITESPACE) {
    texts.emplace_back(node->v.text.text);
    return;
  }
  if (!is_element(node)) return;
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i)
    collect_texts(static_cast<const GumboNode*>(children.data[i]), texts);
}

}  // namespace

std::optional<std::string> HtmlElement::attribute(std::string_view name) const {
  for (const auto& [key, value] : attributes)
    if (key == name) return value;
  return std::nullopt;
}

HtmlPage::HtmlPage(std::string_view bytes) {
  std::unique_ptr<GumboOutput, OutputDeleter> output(
      gumbo_parse_with_options(&kGumboDefaultOptions, bytes.data(), bytes.size()));
  if (!output) throw std::runtime_error("the page could not be parsed as HTML");
  const GumboNode* root = output->document;
  const GumboVector& top = root->v.document.children;
  const GumboNode* input = nullptr;
  const GumboNode* button = nullptr;
  // The document's children may include comments beside the html element; find_first returns null
  // for those. Once an input or button is found, later children cannot replace it.
  for (unsigned i = 0; i < top.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(top.data[i]);
    if (!input) input = find_first(child, GUMBO_TAG_INPUT);
    if (!button) button = find_first(child, GUMBO_TAG_BUTTON);
  }
  if (input) {
    HtmlElement element;
    const GumboVector& attributes = input->v.element.attributes;
    for (unsigned i = 0; i < attributes.length; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
      element.attributes.emplace_back(attribute->name, attribute->value);
    }
    first_input_ = std::move(element);
  }
  if (button) {
    has_button_ = true;
    collect_texts(button, first_button_texts_);
  }
}

bool HtmlPage::first_button_has_text(std::string_view text) const {
  return std::find(first_button_texts_.begin(), first_button_texts_.end(), text) !=
         first_button_texts_.end();
}

}  // namespace server
