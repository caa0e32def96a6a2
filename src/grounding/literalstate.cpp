/*
 * Matches one body literal at a time against the stored atoms, under the substitution held in the
 * context. Entering a literal records which arguments are free and opens a run of candidates;
 * matching then walks that run, moving on to the next atom family when it ends, and leaves the
 * free variables bound on success. The caller unbinds the state before asking for its next match.
 * Literals without free arguments skip the run and are answered by membership tests.
 */
#include "grounding/literalstate.h"

#include "grounding/builtins.h"
#include "model/aggregate.h"

const ATOMSTORE* MatchContext::familyStore(AtomFamily family) const {
    switch (family) {
        case FAMILY_TRUE:
            return &settled->trueAtoms;
        case FAMILY_UNDEFINED:
            return &settled->undefinedAtoms;
        case FAMILY_NEW_TRUE:
            return delta ? &delta->trueAtoms : nullptr;
        case FAMILY_NEW_UNDEFINED:
            return delta ? &delta->undefinedAtoms : nullptr;
        default:
            return facts;
    }
}

// Phases of derived atoms a selector walks, first to last.
static int firstPhase(int selector) {
    // Phases are stepped by adding one, so the enum must keep true, undefined, new true, new
    // undefined consecutive. Selector 1 starts at the third, selector 0 stops after the second,
    // and selector 2 walks all four.
    return selector == 1 ? FAMILY_NEW_TRUE : FAMILY_TRUE;
}
static int lastPhase(int selector) {
    return selector == 0 ? FAMILY_UNDEFINED : FAMILY_NEW_UNDEFINED;
}

void LITERALSTATE::enter(const LITERAL& literal, MatchContext& context, int sel, uint8_t* flagStorage) {
    const ATOM& atom = literal.atom;
    kind = PREDICATES::kind(atom.predicate);
    range = CANDIDATERANGE();
    inner = outer = 0;
    selector = sel;
    phase = 0;
    indexColumn = -1;
    allBound = true;
    freeArguments = flagStorage;
    // Aggregates leave with allBound still true and no flags written, so unbind has to treat them
    // before it tests allBound.
    if (atom.isAggregate()) return;
    const unsigned n = atom.arity();
    for (unsigned i = 0; i < n; ++i) {
        // Flags are fixed on entry, so unbind later releases only what this literal bound. For
        // p(X,a,b) with X unbound they become 1,0,0 and indexColumn is 1; in p(X,X) both positions
        // count as free.
        bool free = context.substitution.isUnboundVariable(atom.arguments[i]);
        freeArguments[i] = free;
        if (free)
            allBound = false;
        else if (indexColumn < 0)
            indexColumn = (int32_t)i;
    }
    // These need no candidates: matchPositive evaluates the built-in or looks the ground atom up.
    if (kind == KIND_BUILTIN || allBound) return;
    if (kind == KIND_EDB)
        open(literal, context, FAMILY_FACTS);
    else if (selector >= 0 && selector <= 2)
        openFrom(literal, context, firstPhase(selector));
}

void LITERALSTATE::open(const LITERAL& literal, const MatchContext& context, AtomFamily family) {
    range = CANDIDATERANGE();
    const ATOMSTORE* store = context.familyStore(family);
    // Without a delta the new families have no store; the range stays empty and openFrom goes on
    // to the next phase.
    if (!store) return;
    FamilyView& view = predicateIndex->view(literal.atom.predicate, family, *store);
    if (indexColumn < 0)
        range = view.all();
    else
        range = view.withValue((unsigned)indexColumn,
                               context.substitution.value(literal.atom.arguments[indexColumn]));
}

void LITERALSTATE::openFrom(const LITERAL& literal, const MatchContext& context, int from) {
    for (phase = from; phase <= lastPhase(selector); ++phase) {
        open(literal, context, (AtomFamily)phase);
        if (!range.empty()) return;
    }
    // The loop ran one past the end; stepping back keeps phase within the selector, so advance
    // does not open anything further.
    phase = lastPhase(selector);
}

void LITERALSTATE::advance(const LITERAL& literal, const MatchContext& context) {
    ++range.current;
    // Facts form a single family, so an EDB run that ends is finished.
    if (range.empty() && kind != KIND_EDB && phase < lastPhase(selector))
        openFrom(literal, context, phase + 1);
}

void LITERALSTATE::unbind(const LITERAL& literal, SUBSTITUTION& substitution) const {
    const ATOM& atom = literal.atom;
    if (atom.isAggregate()) {
        AGGREGATEATOM& aggregate = *atom.aggregate;
        // An assignment aggregate binds its lower guard variable, which must be free again before
        // the literal is re-evaluated.
        if (aggregate.assignment && aggregate.lowerGuard.isVariable())
            substitution.unbind((unsigned)aggregate.lowerGuard.value);
        AGGREGATEFUNCTION& function = aggregate.func();
        function.reset();
        if (function.groundSet) function.groundSet = GroundSet();
        return;
    }
    if (allBound) return;
    for (unsigned i = 0; i < atom.arity(); ++i)
        if (freeArguments[i]) substitution.unbind((unsigned)atom.arguments[i].value);
}

// Binds the free arguments to the candidate's and compares the others; on a
// mismatch the slots bound for this candidate are released again.
static bool unify(const ATOM& atom, const uint8_t* freeArguments, const ATOM& candidate,
                  SUBSTITUTION& substitution) {
    const unsigned n = atom.arity();
    const TERM* args = atom.arguments.data();
    const TERM* values = candidate.arguments.data();
    for (unsigned i = 0; i < n; ++i) {
        // A repeated variable is bound at its first position and compared at the next. Matching
        // p(X,X) with p(a,b) binds X to a, finds a differs from b, and releases X again.
        if (freeArguments[i] && !substitution.isBound((unsigned)args[i].value)) {
            substitution.bind((unsigned)args[i].value, values[i]);
            continue;
        }
        if (substitution.value(args[i]) == values[i]) continue;
        for (unsigned j = 0; j < i; ++j)
            if (freeArguments[j]) substitution.unbind((unsigned)args[j].value);
        return false;
    }
    return true;
}

bool matchPositive(const LITERAL& literal, LITERALSTATE& state, MatchContext& context) {
    if (state.kind == KIND_BUILTIN) return evaluateBuiltin(context.substitution, literal, state);
    if (state.allBound) return isAtomKnown(literal, state.selector, context);
    while (!state.range.empty()) {
        const ATOM& candidate = **state.range.current;
        bool matched = unify(literal.atom, state.freeArguments, candidate, context.substitution);
        // Advancing before the return lets the next call resume after this match. The new bindings
        // cannot disturb the opening of another family, since the index column was already bound
        // on entry.
        state.advance(literal, context);
        if (matched) return true;
    }
    return false;
}

// Each call overwrites the previous result, so a returned reference is good only until the next
// one.
const ATOM& MatchContext::groundInstance(const ATOM& atom) {
    scratch.predicate = atom.predicate;
    scratch.arguments.resize(atom.arity());
    for (unsigned i = 0; i < atom.arity(); ++i) scratch.arguments[i] = substitution.value(atom.arguments[i]);
    return scratch;
}

// Membership in one family: a hash lookup for predicates that no longer grow
// (their views live for the whole grounding), a set search otherwise, so that a
// growing predicate's view is not rebuilt for single lookups.
bool MatchContext::inFamily(const ATOM& ground, AtomFamily family) const {
    const ATOMSTORE* store = familyStore(family);
    if (!store) return false;
    const uint32_t p = ground.predicate;
    // When no complete flags are supplied, only facts go through the view.
    bool settledView = family == FAMILY_FACTS || (complete && complete[p]);
    if (!settledView) return store->contains(ground);
    return predicateIndex->view(p, family, *store).contains(ground.arguments.data(), ground.arity());
}

bool isAtomKnown(const LITERAL& literal, int selector, MatchContext& context) {
    const ATOM& ground = context.groundInstance(literal.atom);
    if (PREDICATES::kind(ground.predicate) == KIND_EDB) return context.inFamily(ground, FAMILY_FACTS);
    // Mirrors enter, which opens no derived candidates for a selector outside 0 to 2.
    if (selector < 0 || selector > 2) return false;
    for (int f = firstPhase(selector); f <= lastPhase(selector); ++f)
        if (context.inFamily(ground, (AtomFamily)f)) return true;
    return false;
}

bool isAtomCertainlyTrue(const LITERAL& literal, MatchContext& context) {
    const ATOM& ground = context.groundInstance(literal.atom);
    if (PREDICATES::kind(ground.predicate) == KIND_EDB) return context.inFamily(ground, FAMILY_FACTS);
    // Undefined families are left out, because an atom that is merely undefined does not make its
    // negation fail.
    return context.inFamily(ground, FAMILY_TRUE) || context.inFamily(ground, FAMILY_NEW_TRUE);
}
