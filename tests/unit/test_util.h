// Small helpers shared by the unit tests: terms from names and numbers, and
// the printed form of anything that has an operator<<.
#pragma once

#include <sstream>
#include <string>

#include "model/names.h"

inline TERM c(const char* name) { return TERM::constant((int32_t)CONSTANTS::add(name)); }
inline TERM n(int32_t number) { return TERM::integer(number); }

template <class T>
std::string printed(const T& x) {
    std::ostringstream s;
    s << x;
    return s.str();
}
