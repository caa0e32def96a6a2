// matchBody: enumerates the ground instances of one body, depth first in the
// ORDEREDBODY's order, with conflict-directed backjumping.
//
// After a failure the search returns straight to the latest literal whose
// bindings can cure it; after an instance it returns to the latest literal that
// binds an output variable, so that instances differing only in variables the
// ground statement does not keep are produced once. A recursive rule (not exit
// mode) is matched once per semi-naive variant, the body switching its delta
// literal between variants.
//
// Grounding driver usage:
//   ORDEREDBODY body(rule.body, index, sizes, newCounts, complete, deterministic, exit, iteration);
//   if (body.hasError()) -> status ERROR;  skip empty variants (see orderedbody.h);
//   matchBody(body, context, STATEMENT_RULE, exit, &headVariables, [&] { groundRule(...); });
// The callback reads the bindings from context.substitution; it may set
// context.status (CONSTRAINT_VIOLATED ends the matching). After a normal end every slot is unbound.
#pragma once

#include <type_traits>
#include <vector>

#include "grounding/backjump.h"
#include "grounding/literalstate.h"
#include "grounding/orderedbody.h"

// A non-owning reference to a callable, called once per instance.
class InstanceCallback {
  public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, InstanceCallback>>>
    InstanceCallback(F&& f)
        : object_((void*)&f), call_([](void* o) { (*(std::remove_reference_t<F>*)o)(); }) {}
    void operator()() const { call_(object_); }

  private:
    void* object_;
    void (*call_)(void*);
};

void matchBody(ORDEREDBODY& body, MatchContext& context, int statementKind, bool exitMode,
               const std::vector<uint32_t>* headVariables, InstanceCallback onInstance);
