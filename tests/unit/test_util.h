// Small helpers shared by the unit tests: terms from names and numbers, and
// the printed form of anything that has an operator<<, and a guard that sets
// an option for one scope.
#pragma once

#include <sstream>
#include <string>
#include <utility>

#include "model/ground.h"
#include "model/names.h"

inline TERM c(const char* name) {
    return TERM::constant((int32_t)CONSTANTS::add(name));
}
inline TERM n(int32_t number) {
    return TERM::integer(number);
}

template <class T>
std::string printed(const T& x) {
    std::ostringstream s;
    s << x;
    return s.str();
}

// Gives the ground atom table back as it was once the guard ends, so that a
// test with a huge program leaves no per-atom work to the tests after it in
// the same process.
struct GroundAtomsRestored {
    GroundAtomTable saved = groundAtoms;
    ~GroundAtomsRestored() { groundAtoms = std::move(saved); }
};

// Runs a test over an empty ground atom table, for what walks every ground
// atom (the ground dependency graphs), and gives the old table back.
struct FreshGroundAtoms {
    GroundAtomTable saved = std::exchange(groundAtoms, GroundAtomTable());
    ~FreshGroundAtoms() { groundAtoms = std::move(saved); }
};

// Sets an option for the lifetime of the guard.
template <class T>
struct Setting {
    Setting(T& option, T value) : option(option), saved(option) { option = value; }
    ~Setting() { option = saved; }
    T& option;
    T saved;
};
