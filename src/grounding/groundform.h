// Ground forms of atoms under the bindings of a SUBSTITUTION.
//
//   groundForm(atom, s)   a copy of the atom with every bound variable replaced
//                         by its value; unbound variables stay. An aggregate
//                         atom gets inclusive integer guards (a strict guard g
//                         becomes g + 1 below and g - 1 above), its function of
//                         the same kind with the bounds and the ground set
//                         copied, and as conjunction only the ground form of the
//                         inner atom.
//   guardValue(guard, s)  the integer a guard stands for (its slot for a variable).
#pragma once

#include "grounding/substitution.h"
#include "model/aggregate.h"
#include "model/atom.h"

ATOM groundForm(const ATOM& atom, const SUBSTITUTION& substitution);
// The number of an integer guard or of the integer bound to a variable guard;
// the callers have made sure that it is an integer.
int32_t guardValue(TERM guard, const SUBSTITUTION& substitution);
