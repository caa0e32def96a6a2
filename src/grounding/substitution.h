// SUBSTITUTION: the bindings of the statement being grounded, one TERM slot per
// variable number.
//
// A slot is unbound when it holds the UNBOUND marker (type 3, value -1), which
// no term of the program uses: the null constant {3, 0} can be bound like any
// other value. Statements with more variables than SIZE are refused before
// matching (ORDEREDBODY::hasError), so every variable number indexes a slot.
#pragma once

#include <cstdint>

#include "model/names.h"
#include "model/rule.h"

struct SUBSTITUTION {
    static constexpr unsigned SIZE = MAX_STATEMENT_VARIABLES;
    static constexpr TERM UNBOUND = {TERM_NULL, -1};

    TERM slots[SIZE];

    SUBSTITUTION() { clear(); }
    void clear() {
        for (TERM& s : slots) s = UNBOUND;
    }
    bool isBound(unsigned variable) const { return slots[variable] != UNBOUND; }
    void bind(unsigned variable, TERM value) { slots[variable] = value; }
    void unbind(unsigned variable) { slots[variable] = UNBOUND; }
    TERM operator[](unsigned variable) const { return slots[variable]; }
    // The value of an argument: its slot for a variable, the term itself otherwise.
    TERM value(TERM argument) const { return argument.isVariable() ? slots[argument.value] : argument; }
    bool isUnboundVariable(TERM argument) const {
        return argument.isVariable() && slots[argument.value] == UNBOUND;
    }
};
