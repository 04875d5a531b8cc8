// JSON strings for the page's replies: a quotation mark, a backslash and
// every control character are escaped, as JSON requires, so that whatever
// text a reply carries the page's parser reads it back unchanged.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace playground {

inline void appendJsonString(std::string& json, std::string_view text) {
    json += '"';
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            json += escaped;
            continue;
        }
        if (c == '"' || c == '\\') json += '\\';
        json += c;
    }
    json += '"';
}

}  // namespace playground
