// NUL bytes inside a lexeme. The scanners hand a lexeme on as a C string,
// which would end at its first NUL byte, so that "a<NUL>b" and "a<NUL>c"
// became one name: every NUL byte in a quoted string is reported like an
// unknown character instead, and the string is no name.
#pragma once

#include <cstddef>
#include <cstring>

// Calls `report` once for each NUL byte of text[0, length); whether there
// was one.
template <class REPORT>
bool reportNulBytes(const char* text, size_t length, REPORT report) {
    bool found = false;
    for (const char* end = text + length; (text = static_cast<const char*>(std::memchr(text, 0, end - text)));
         ++text) {
        report();
        found = true;
    }
    return found;
}
