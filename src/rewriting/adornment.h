// Magic sets, first half: the adorned program of a ground query.
//
// An adornment has one letter per argument of a predicate: "b" when the
// argument is bound where the literal is reached (a constant, or a variable
// bound by the head or by a literal placed before it), "f" when it is free.
// Starting from the query, every IDB predicate p that is reached with an
// adornment gets, under the name "p#<adornment>", a copy of each of its rules
// in which the body is reordered by a sideways-information-passing strategy
// (SIPS) and every IDB body literal is renamed after its own adornment.
// IDB predicates without arguments keep their names. The magic predicate of
// p#bf is _p#bf and takes the "b" arguments only.
//
//   buildAdornedProgram   the adorned rules of everything the query reaches, in
//                         the order they are produced, and the adorned query
//   adornRulesFor, adornRule, adornLiteral   the steps of that walk
//   canBeEvaluated, sipsTakesCandidate       where the SIPS may and will go next
//   makeAdornedAtom, makeMagicAtom, stripAdornment, collectBoundVariables
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/rule.h"

// An adorned rule: its body in the order the SIPS placed the literals (so not
// necessarily positive literals first); absent for a rule without body.
struct AdornedRule {
    ATOM head;
    std::optional<std::vector<LITERAL>> body;
};

// The variables bound so far, bit v for variable v (at most 60 per rule).
using BoundSet = uint64_t;

// The names scheduled so far (byte order) and the stack of those still to
// adorn rules for; both hold adorned names, or plain names of IDB predicates
// without arguments.
struct AdornmentSchedule {
    std::set<std::string> done;
    std::vector<std::string> worklist;

    // Pushes the name unless it was scheduled before.
    void schedule(const std::string& name);
};

// Reads `query`, IDB and the predicate table; registers the adorned predicates.
std::vector<AdornedRule> buildAdornedProgram(CONJUNCTION& adornedQuery);
// Appends the adorned copy of every rule of IDB whose first head atom's
// predicate is the one `name` adorns (or is, without "#").
void adornRulesFor(const std::string& name, AdornmentSchedule& schedule, std::vector<AdornedRule>& out);
AdornedRule adornRule(const RULE& rule, const std::string& name, AdornmentSchedule& schedule);
// Appends the literal, renamed after its adornment under `bound` when it is an
// IDB literal with arguments, and schedules the name of an IDB literal.
void adornLiteral(const LITERAL& literal, std::vector<LITERAL>& body, AdornmentSchedule& schedule,
                  BoundSet bound);

bool canBeEvaluated(const LITERAL& literal, BoundSet bound);
// Arguments that are constants or bound variables (none for a literal without
// arguments).
bool hasBoundArgument(const LITERAL& literal, BoundSet bound);
unsigned countBoundArguments(const LITERAL& literal, BoundSet bound);
// Whether the SIPS places `candidate`, a later placeable literal, before the
// current choice.
bool sipsTakesCandidate(const LITERAL& current, const LITERAL& candidate, BoundSet bound);

// Adds the variables at the "b" positions of an adorned atom.
void collectBoundVariables(const ATOM& adorned, BoundSet& bound);
// The name before its first "#".
std::string stripAdornment(const std::string& name);
// The adornment of an adorned atom: the text after the first "#" of its name.
std::string adornmentOf(const ATOM& adorned);
ATOM makeAdornedAtom(const LITERAL& literal, const std::string& adornment);
ATOM makeMagicAtom(const ATOM& adorned);
