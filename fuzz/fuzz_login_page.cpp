// Arbitrary bytes as the login page or the page after the login form: the
// form token of the first input and the first button's "Login" text.
#include "server/html_page.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const server::HtmlPage page(bytes);
    if (page.first_input()) {
      (void)page.first_input()->attribute("value");
      (void)page.first_input()->attribute("name");
    }
    // A page without a button has no button text.
    if (page.first_button_has_text("Login") && !page.has_button()) std::abort();
  } catch (const std::exception&) {
  }
  return 0;
}
