/*
 * Builds the literal byte by byte: quote and backslash are escaped, LF and CR get \n and \r, other
 * control bytes and DEL get a three-digit decimal escape, and every other byte, high ones
 * included, is copied unchanged.
 */
#include "core/lua/lua_literal.h"

#include <cstdio>
#include <string>

namespace RE50 {

TString LuaStringLiteral(const TString& text) {
  const char* bytes = text.CStr();
  std::string out = "'";
  for (const char* at = bytes; *at != '\0'; ++at) {
    const unsigned char c = static_cast<unsigned char>(*at);
    switch (c) {
      case '\'':
        out += "\\'";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          // Three digits always: a digit that follows cannot join the escape.
          char escape[5];
          // Byte 7 gives \007: four characters plus the terminator fill escape's five bytes.
          std::snprintf(escape, sizeof(escape), "\\%03u", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
        break;
    }
  }
  out += "'";
  return TString(out.c_str());
}

}  // namespace RE50
