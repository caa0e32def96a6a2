// Equality elimination: every "X == c" (or "c == X") with a constant or
// integer c in a body substitutes c for X throughout the statement, head
// included, before the safety test. The "==" literal stays, rewritten with
// the body (X == a becomes a == a).
#pragma once

#include <vector>

#include "model/rule.h"

// `head` may be null (constraints, weak constraints).
void eliminateEqualities(std::vector<ATOM>* head, CONJUNCTION& body);
// Replaces `target` by `replacement` in every literal of the body; in an
// aggregate literal in the first literal of its conjunction and in its guards.
void substituteTerm(CONJUNCTION& body, TERM replacement, TERM target);
