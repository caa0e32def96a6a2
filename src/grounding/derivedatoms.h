// DERIVEDATOMS: the atoms grounding derived, split into those known true and
// those that head some ground rule without being known true. One global
// instance (derivedAtoms) holds the settled result; the grounding driver keeps
// two more as the stores of the previous and the current iteration.
#pragma once

#include "model/atomstore.h"

struct DERIVEDATOMS {
    ATOMSTORE trueAtoms;
    ATOMSTORE undefinedAtoms;

    // Inserts into trueAtoms; an atom already there stays once.
    void add(const ATOM& atom) { trueAtoms.add(atom); }
    void clear() {
        trueAtoms.clear();
        undefinedAtoms.clear();
    }
};

extern DERIVEDATOMS derivedAtoms;
