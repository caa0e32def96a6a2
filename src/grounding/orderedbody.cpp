/*
 * Fixes the order in which one body's literals are visited and steps that order through the
 * semi-naive variants. The constructor checks variable numbers, gives recursive literals their
 * selectors, sorts the positive literals by estimated size and then places built-ins or hands over
 * to the cost-based reordering. Size estimates depend on the selector, so a selector has to be set
 * before its literal is measured or moved. nextDeltaLiteral() keeps the existing order and moves
 * just the two literals whose selectors change. order_ and position_ are inverse to each other,
 * and code that shifts one must update the other before positions are read again.
 */
#include "grounding/orderedbody.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "grounding/substitution.h"
#include "model/exit.h"
#include "model/settings.h"

const ATOM& aggregateInnerAtom(const ATOM& aggregateAtom) {
    return aggregateAtom.aggregate->func().conjunction[0].atom;
}

// Constants count as bound, and the short-circuit keeps their values from being used as an index.
// With X bound and Y not, p(X,3,Y) gives 2.
int countBoundArgumentsOf(const std::vector<uint8_t>& bound, const LITERAL& literal) {
    int n = 0;
    for (TERM t : literal.atom.arguments) n += !t.isVariable() || bound[(unsigned)t.value];
    return n;
}

// Keeps first-occurrence order without duplicates: the arguments X, Y, X give the set X, Y.
static void addVariable(std::vector<uint32_t>& set, TERM t) {
    if (t.isVariable() && std::find(set.begin(), set.end(), (uint32_t)t.value) == set.end())
        set.push_back((uint32_t)t.value);
}

// Relies on the predicate numbering, where comparisons stand below BUILTIN_INT. The answer means
// something just for built-ins, so callers check the kind first.
static bool isComparison(uint32_t predicate) {
    return predicate < BUILTIN_INT;
}

ORDEREDBODY::ORDEREDBODY(CONJUNCTION& body, PREDICATEINDEX& index, const int32_t* extensionSizes,
                         const int32_t* newCounts, const uint8_t* complete, const uint8_t* deterministic,
                         bool exitMode, int iteration)
    : body_(&body),
      literalCount_((unsigned)body.size()),
      index_(&index),
      extensionSizes_(extensionSizes),
      newCounts_(newCounts),
      complete_(complete),
      deterministic_(deterministic) {
    const unsigned n = literalCount_;
    // Indices below positiveCount_ are the positive literals. The sorting below works on them,
    // while the negative ones keep their written places.
    positiveCount_ = (unsigned)body.firstNegative();
    order_.assign(n, 0);
    recursive_.assign(n, 0);
    selector_.assign(n, 0);
    position_.assign(n, 0);
    sizes_.assign(n, 0);
    variables_.assign(n, {});

    // Occurrences of every variable, and the refusal of variable numbers beyond the substitution.
    occurrences_.assign(SUBSTITUTION::SIZE, 0);
    // The range test must come before the increment, since occurrences_ has exactly
    // SUBSTITUTION::SIZE entries.
    auto count = [&](TERM t) {
        if (!t.isVariable()) return;
        if ((unsigned)t.value >= SUBSTITUTION::SIZE) {
            tooManyVariables_ = true;
            return;
        }
        occurrences_[(unsigned)t.value]++;
    };
    bool builtinSeen = false;
    for (unsigned i = 0; i < n; ++i) {
        const ATOM& atom = body[i].atom;
        if (atom.isAggregate()) {
            const AGGREGATEATOM& a = *atom.aggregate;
            count(a.lowerGuard);
            // Two equal guards are one use of the variable. Counting both would make a variable
            // that occurs in this aggregate alone look shared.
            if (a.upperGuard != a.lowerGuard) count(a.upperGuard);
            for (TERM t : aggregateInnerAtom(atom).arguments) count(t);
            continue;
        }
        if (PREDICATES::isBuiltin(atom.predicate) && atom.predicate >= BUILTIN_INT && maxint < 0)
            internalError("#maxint undefined");
        for (TERM t : atom.arguments) {
            count(t);
            addVariable(variables_[i], t);
        }
    }
    if (tooManyVariables_) {
        std::cerr << "Statement contains too many variables (more than " << SUBSTITUTION::SIZE
                  << ") to be grounded." << std::endl;
        // order_ is still all zeros here, so this body cannot be matched. Setting exhausted_ as
        // well makes isLastDeltaLiteral() true, which keeps a caller from stepping to further
        // variants.
        empty_ = exhausted_ = true;
        return;
    }

    // Selectors: the first recursive literal is the delta literal of the first variant.
    for (unsigned i = 0; i < n; ++i) {
        const LITERAL& l = body[i];
        const uint32_t p = l.atom.predicate;
        if (l.atom.isAggregate()) aggregates_ = Aggregates::SOME;
        int kind = PREDICATES::kind(p);
        // The kind tests come before complete_ so that the array is not consulted for EDB and
        // built-in predicates.
        if (exitMode || l.negative || kind == KIND_EDB || kind == KIND_BUILTIN || complete_[p]) continue;
        recursive_[i] = 1;
        lastRecursive_ = (int)i;
        if (OGs && deltaLiteral_ < 0) {
            deltaLiteral_ = (int)i;
            // With recursive literals a and b in a later iteration, the first variant reads a with
            // selector 1 and b with 2, and the second reads a with 0 and b with 1. A pair of atoms
            // new on both sides is thus met in the first variant alone. In iteration 0 the delta
            // literal reads both sets.
            selector_[i] = iteration != 0 ? 1 : 2;
        } else {
            selector_[i] = 2;
        }
    }

    // Initial order of the positive part: ascending size estimate, single-use
    // literals filling the part from its end.
    for (unsigned j = 0; j < positiveCount_; ++j) {
        const unsigned s = literalSizeEstimate(j);
        // Each earlier literal went either to the front or to the end, so this is the length of
        // the front part. With j = 4 and one literal at the end, places 0 to 2 are taken and place
        // 3 is next.
        const unsigned t = j - endCount_;
        sizes_[j] = s;
        // Such a literal shares no variable with the rest of the body, so it neither narrows the
        // other literals nor is narrowed by them.
        const bool placeAtEnd = OGo >= 1 && isSingleUse(j);
        if (PREDICATES::kind(body[j].atom.predicate) == KIND_BUILTIN) builtinSeen = true;
        if (s != 0) {
            if (placeAtEnd)
                order_[positiveCount_ - 1 - endCount_++] = j;
            else if (OGo >= 1)
                insertSorted(j, t);
            else
                order_[t] = j;
        } else {
            empty_ = true;
            // An empty delta literal spoils just this variant, because later ones read its settled
            // atoms instead. In the other cases the literal stays empty in later variants, or
            // there is no later variant.
            if (selector_[j] != 1 || deltaLiteral_ == lastRecursive_) {
                exhausted_ = true;
                // The order is only partly filled at this point, so the written order is put back
                // to keep order_ and position_ inverse.
                for (unsigned i = 0; i < n; ++i) order_[i] = i, position_[i] = i;
                return;
            }
            if (placeAtEnd) {
                order_[positiveCount_ - 1 - endCount_++] = j;
            } else if (OGo >= 1) {
                // Size 0 sorts before everything placed so far, so the front part shifts by one
                // and the literal takes place 0.
                std::copy_backward(order_.begin(), order_.begin() + t, order_.begin() + t + 1);
                order_[0] = j;
            } else {
                order_[t] = j;
            }
        }
        // Remembered so that nextDeltaLiteral() can tell in which direction this literal has to
        // move once its selector changes.
        if ((int)j == deltaLiteral_) deltaSize_ = s;
    }
    for (unsigned j = positiveCount_; j < n; ++j) order_[j] = j;
    for (unsigned i = 0; i < n; ++i) position_[order_[i]] = i;

    if (OGo == 0 && builtinSeen) placeBuiltins(false);
    collectAggregateVariables();
    // An empty variant is not matched, so its built-ins need no placing. nextDeltaLiteral() does
    // that work when it reaches a variant with atoms.
    if (empty_) return;
    if (OGo == 1) placeBuiltins(true);
    if (OGo == 2) reorder();
}

bool ORDEREDBODY::isIncompletePredicate(uint32_t predicate) const {
    int kind = PREDICATES::kind(predicate);
    return kind != KIND_EDB && kind != KIND_BUILTIN && !complete_[predicate];
}

// Uses the selector as it stands at the call. With 100 settled and 5 new atoms, selectors 0, 1 and
// 2 give 100, 5 and 105; without newCounts_ the new part is 0. Aggregates get the largest value so
// that they sort behind the other literals.
unsigned ORDEREDBODY::literalSizeEstimate(unsigned index) const {
    const uint32_t p = (*body_)[index].atom.predicate;
    switch (PREDICATES::kind(p)) {
        case KIND_EDB:
            return (unsigned)extensionSizes_[p];
        case KIND_BUILTIN:
            return 1;
        case KIND_AGGREGATE:
            return 4294967295u;
        default: {
            unsigned fresh = newCounts_ ? (unsigned)newCounts_[p] : 0;
            switch (selector_[index]) {
                case 0:
                    return (unsigned)extensionSizes_[p];
                case 1:
                    return fresh;
                default:
                    return (unsigned)extensionSizes_[p] + fresh;
            }
        }
    }
}

// A repeated variable disqualifies the literal as well: p(X,X) counts X twice. Occurrences are
// those in the body, including negative and aggregate literals.
bool ORDEREDBODY::isSingleUse(unsigned index) const {
    const ATOM& atom = (*body_)[index].atom;
    if (atom.isAggregate() || atom.arguments.empty()) return false;
    for (TERM t : atom.arguments)
        if (!t.isVariable() || occurrences_[(unsigned)t.value] != 1) return false;
    return true;
}

// Inserts literal `index` into the sorted free prefix [0, freeCount): it goes
// behind every placed literal of equal or smaller size.
// The placed literals stand sorted by size, so the place behind those of
// equal size is found by binary search.
void ORDEREDBODY::insertSorted(unsigned index, unsigned freeCount) {
    // sizes_[index] must be stored before the call, because the search compares through it. With
    // placed sizes 3, 7, 7, 12 a new 7 gets q = 3.
    const unsigned q =
        (unsigned)(std::upper_bound(order_.begin(), order_.begin() + freeCount, index,
                                    [&](uint32_t a, uint32_t b) { return sizes_[a] < sizes_[b]; }) -
                   order_.begin());
    std::copy_backward(order_.begin() + q, order_.begin() + freeCount, order_.begin() + freeCount + 1);
    order_[q] = index;
}

void ORDEREDBODY::swapBodyPositions(unsigned a, unsigned b) {
    std::swap(order_[a], order_[b]);
    position_[order_[a]] = a;
    position_[order_[b]] = b;
}

// Moves built-ins behind the literals that bind their variables. Every variable
// is unseen, needed (by a built-in reached before its binder) or bound. A
// comparison may leave no variable unbound, an arithmetic built-in one; a
// built-in with more is carried forward, each literal it passes shifting one
// place back, until the passed literals bind enough of its variables (or an
// arithmetic built-in meets another built-in needing the same variables).
void ORDEREDBODY::placeBuiltins(bool allowMove) {
    enum : uint8_t { UNSEEN, NEEDED, BOUND };
    std::vector<uint8_t> state(SUBSTITUTION::SIZE, UNSEEN);
    const unsigned rangeEnd = literalCount_ - endCount_;
    unsigned p = 0;
    while (p < rangeEnd) {
        const LITERAL& l = literalAt(p);
        const uint32_t pred = l.atom.predicate;
        if (l.atom.isAggregate()) {
            ++p;
            continue;
        }
        if (PREDICATES::kind(pred) != KIND_BUILTIN) {
            for (TERM t : l.atom.arguments)
                if (t.isVariable()) state[(unsigned)t.value] = BOUND;
            ++p;
            continue;
        }
        // A variable repeated in the literal, or already needed by an earlier built-in, is no
        // longer UNSEEN and is not counted again.
        int open = 0;
        uint64_t ownOpen = 0;  // the variables counted in `open`
        for (TERM t : l.atom.arguments)
            if (t.isVariable() && state[(unsigned)t.value] == UNSEEN) {
                state[(unsigned)t.value] = NEEDED;
                ownOpen |= uint64_t(1) << t.value;
                ++open;
            }
        const bool arithmetic = !isComparison(pred);
        const int allowance = arithmetic ? 1 : 0;
        if (open <= allowance || (!allowMove && arithmetic)) {
            ++p;
            continue;
        }
        // The written order is fixed in this mode, so a comparison whose variables are not yet
        // bound cannot be helped.
        if (!allowMove) {
            endWithError("Simple built-in predicate used on unbound parameters.\n",
                         "Could not compensate due to -OGo0 - giving up.");
        }
        const unsigned moving = order_[p];
        unsigned target = rangeEnd - 1;
        // For X<Y, p(X), q(Y) the comparison starts with open = 2. Passing p(X) leaves 1, passing
        // q(Y) leaves 0, and the order becomes p(X), q(Y), X<Y. If the count never falls far
        // enough, the literal ends at the last place of the range.
        for (unsigned q = p + 1; q < rangeEnd; ++q) {
            const LITERAL& m = literalAt(q);
            const bool mBuiltin = PREDICATES::kind(m.atom.predicate) == KIND_BUILTIN;
            bool stop = false;
            if (!m.atom.isAggregate())
                for (TERM t : m.atom.arguments) {
                    if (!t.isVariable() || state[(unsigned)t.value] != NEEDED) continue;
                    if (mBuiltin && arithmetic) {
                        stop = true;
                        break;
                    }
                    if (mBuiltin && isComparison(m.atom.predicate)) continue;
                    // Only the moving literal's own open variables count down: a
                    // variable needed by an earlier built-in does not make this one ready.
                    if (ownOpen >> t.value & 1) {
                        --open;
                        ownOpen &= ~(uint64_t(1) << t.value);
                    }
                    // Set back to UNSEEN rather than BOUND, because the outer loop visits the
                    // passed literal again at its new place and marks it then.
                    state[(unsigned)t.value] = UNSEEN;
                }
            if (stop) {
                target = q - 1;
                break;
            }
            order_[q - 1] = order_[q];
            if (open <= allowance) {
                target = q;
                break;
            }
        }
        order_[target] = moving;
        for (unsigned i = p; i <= target; ++i) position_[order_[i]] = i;
        // If something moved, place p now holds another literal that has to be examined. If
        // nothing moved, p must advance or the loop would not end.
        if (target == p) ++p;
    }
}

// With guards 1 and N, inner atom p(V,X) and V aggregated, the set is N, X: V is local to the
// aggregate. The set is cleared first because this runs again for later variants.
void ORDEREDBODY::collectAggregateVariables() {
    for (unsigned i = 0; i < literalCount_; ++i) {
        const ATOM& atom = (*body_)[i].atom;
        if (!atom.isAggregate()) continue;
        std::vector<uint32_t>& set = variables_[i];
        set.clear();
        const AGGREGATEATOM& a = *atom.aggregate;
        addVariable(set, a.lowerGuard);
        if (!a.assignment) addVariable(set, a.upperGuard);
        const std::vector<TERM>& aggregated = a.func().variables;
        for (TERM t : aggregateInnerAtom(atom).arguments)
            if (t.isVariable() && std::find(aggregated.begin(), aggregated.end(), t) == aggregated.end())
                addVariable(set, t);
    }
}

// Without recursive literals both indices are -1 and compare equal. With OGs off, deltaLiteral_
// stays -1 while lastRecursive_ may be set, hence the separate test.
bool ORDEREDBODY::isLastDeltaLiteral() const {
    return exhausted_ || deltaLiteral_ == lastRecursive_ || !OGs;
}

// Measures afresh instead of reading sizes_, which still holds the estimates from construction.
// The strict comparison stops the literal behind neighbours of equal size.
void ORDEREDBODY::moveTowardsFront(unsigned index) {
    unsigned pos = position_[index];
    while (pos > 0 && literalSizeEstimate(order_[pos - 1]) > literalSizeEstimate(index)) {
        swapBodyPositions(pos - 1, pos);
        --pos;
    }
}

// The old delta literal now reads the settled atoms and moves to its size's
// place; the next recursive literal reads the previous iteration's atoms.
void ORDEREDBODY::nextDeltaLiteral() {
    empty_ = false;
    const unsigned old = (unsigned)deltaLiteral_;
    selector_[old] = 0;
    const unsigned s = literalSizeEstimate(old);
    // This literal keeps selector 0 in the remaining variants, so without settled atoms they are
    // all empty too.
    if (s == 0) {
        empty_ = exhausted_ = true;
        return;
    }
    const unsigned freeEnd = positiveCount_ - endCount_;
    // Literals in the end block share no variables with others and stay where they are.
    if (OGo >= 1 && position_[old] < freeEnd) {
        if (s < deltaSize_) {
            moveTowardsFront(old);
        } else if (s > deltaSize_) {
            unsigned pos = position_[old];
            // If the size grew from 5 to 100, the literal passes neighbours smaller than 100 and
            // stops at an aggregate or at the end of the free part.
            while (pos + 1 < freeEnd && literalSizeEstimate(order_[pos + 1]) < s &&
                   !literalAt(pos + 1).atom.isAggregate()) {
                swapBodyPositions(pos, pos + 1);
                ++pos;
            }
        }
    }
    // The search ends because the caller has checked that old is not the last recursive literal.
    unsigned next = old + 1;
    while (!recursive_[next]) ++next;
    deltaLiteral_ = (int)next;
    selector_[next] = 1;
    const unsigned e = literalSizeEstimate(next);
    if (e == 0) {
        empty_ = true;
        if ((int)next == lastRecursive_) return;
        if (OGo >= 1 && position_[next] < freeEnd) {
            unsigned pos = position_[next];
            for (; pos > 0; --pos) swapBodyPositions(pos - 1, pos);
        }
    } else if (OGo >= 1 && position_[next] < freeEnd) {
        moveTowardsFront(next);
    }
    deltaSize_ = e;
    cursor = 0;
    // The moves above may have carried a binder behind a built-in that needs it, so the placing is
    // repeated.
    if (!empty_) {
        if (OGo == 2) reorder();
        if (OGo == 1) placeBuiltins(true);
    }
    collectAggregateVariables();
}

void ORDEREDBODY::print(std::ostream& out) const {
    out << "               Ordered Body:\n               ";
    for (unsigned p = 0; p < literalCount_; ++p) {
        if (p) out << ", ";
        out << literalAt(p);
    }
    out << '\n';
}
