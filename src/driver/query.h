// What true negation and the query add to the program before grounding:
// consistency constraints for p and -p, the query as constraints or as the
// rule collecting answers in "#query", and the magic-sets preconditions.
#pragma once

#include <set>

// The query has no variable.
extern bool queryGround;

// Adds ":- p(_0,..), -p(_0,..)." for every p whose complement -p is defined
// too and that is not in `constrained` yet, and enters -p there; ends the run
// with status 1 after reporting every arity clash. With the same set a later
// call covers only the pairs completed since (by the import).
void addTrueNegationConstraints(std::set<unsigned>& constrained);
// Turns the query into constraints and the "#query" rule; false after an
// error message.
bool processQuery();
// False after an error message when the query does not suit magic sets;
// otherwise runs the rewriting.
bool checkMagicSetsQuery();
