// JSON strings for the page's replies: a quotation mark, a backslash and
// every control character are escaped, as JSON requires, so that whatever
// text a reply carries the page's parser reads it back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace playground {

inline void appendJsonString(std::string& json, std::string_view text) {
    json += '"';
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
            json += "\\u00";
            json += "0123456789ABCDEF"[(c >> 4) & 0xF];
            json += "0123456789ABCDEF"[c & 0xF];
            continue;
        }
        if (c == '"' || c == '\\') json += '\\';
        json += c;
    }
    json += '"';
}

}  // namespace playground
