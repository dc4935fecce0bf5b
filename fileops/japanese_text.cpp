/*
 * Converts Japanese ISO 2022 text to UTF-8 in two steps: escape sequences are resolved into EUC-JP
 * bytes, which iconv then turns into UTF-8. The first step carries the current G0 set from byte to
 * byte. An escape or high byte it does not handle, a cut-off pair or a refusal by iconv makes the
 * whole result empty, so a caller never gets partly converted text.
 */
#include "fileops/japanese_text.h"

#include <iconv.h>

#include <cerrno>
#include <string_view>

namespace fileops {
namespace {

enum class G0 { ascii, jis0208, jis0212 };

// Rewrites the ISO 2022 text as EUC-JP, which iconv knows: JIS X 0208 pairs
// get their high bits set, JIS X 0212 pairs also the 0x8F prefix, and
// half-width katakana (IR 13, in GR) the 0x8E prefix.
std::optional<std::string> to_euc_jp(const std::string& raw) {
  std::string out;
  G0 g0 = G0::ascii;
  for (std::size_t i = 0; i < raw.size();) {
    const std::string_view rest(raw.data() + i, raw.size() - i);
    if (rest[0] == '\x1B') {
      if (rest.substr(0, 3) == "\x1B(B" || rest.substr(0, 3) == "\x1B(J") { g0 = G0::ascii; i += 3; }
      else if (rest.substr(0, 3) == "\x1B$B" || rest.substr(0, 3) == "\x1B$@") { g0 = G0::jis0208; i += 3; }
      else if (rest.substr(0, 4) == "\x1B$(D") { g0 = G0::jis0212; i += 4; }
      else if (rest.substr(0, 3) == "\x1B)I") { i += 3; }  // katakana into G1
      else return std::nullopt;
      continue;
    }
    const auto byte = static_cast<unsigned char>(rest[0]);
    // Bytes in this range count as katakana whatever G0 holds, even without a preceding ESC ) I:
    // 0xB1 becomes 8E B1.
    if (byte >= 0xA1 && byte <= 0xDF) {
      out += '\x8E';
      out += static_cast<char>(byte);
      ++i;
    } else if (byte >= 0x80) {
      return std::nullopt;
    } else if (g0 == G0::ascii || byte < 0x21 || byte > 0x7E) {
      out += static_cast<char>(byte);
      ++i;
    } else {
      if (rest.size() < 2) return std::nullopt;
      if (g0 == G0::jis0212) out += '\x8F';
      // For example, the JIS X 0208 pair 24 22 becomes A4 A2.
      out += static_cast<char>(byte | 0x80);
      out += static_cast<char>(static_cast<unsigned char>(rest[1]) | 0x80);
      i += 2;
    }
  }
  return out;
}

std::optional<std::string> iconv_to_utf8(const std::string& text, const char* from) {
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Sized for the worst growth, so a single iconv call is enough.
  std::string out(text.size() * 4 + 16, '\0');
  char* in_ptr = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  const std::size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (result == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

std::optional<std::string> japanese_iso2022_to_utf8(const std::string& raw) {
  const auto euc = to_euc_jp(raw);
  if (!euc) return std::nullopt;
  return iconv_to_utf8(*euc, "EUC-JP");
}

}  // namespace fileops
