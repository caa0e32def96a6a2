#include "grounding/builtins.h"

#include <cstring>

#include "model/exit.h"
#include "driver/options.h"

int compareBuiltinTerms(TERM a, TERM b) {
    if (a.type != b.type) {
        // Constants before integers before null constants (variables do not occur here).
        return a.type < b.type ? -1 : 1;
    }
    if (a.type == TERM_CONSTANT) {
        if (a.value == b.value) return 0;
        const std::string& x = CONSTANTS::name((unsigned)a.value);
        const std::string& y = CONSTANTS::name((unsigned)b.value);
        int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
        if (c != 0) return c < 0 ? -1 : 1;
        return x.size() < y.size() ? -1 : x.size() > y.size();
    }
    if (a.type == TERM_INTEGER) {
        int32_t x = a.number(), y = b.number();
        return x < y ? -1 : x > y;
    }
    return 0;
}

static bool comparisonHolds(unsigned builtin, int c) {
    switch (builtin) {
        case BUILTIN_EQ:
            return c == 0;
        case BUILTIN_NE:
            return c != 0;
        case BUILTIN_LT:
            return c < 0;
        case BUILTIN_GT:
            return c > 0;
        case BUILTIN_LE:
            return c <= 0;
        default:
            return c >= 0;
    }
}

namespace {

// The arguments of an arithmetic built-in under the bindings.
struct ArithmeticArguments {
    unsigned count = 0;
    int64_t value[3] = {0, 0, 0};
    int unbound[3] = {-1, -1, -1};  // argument positions, in order
    unsigned unboundCount = 0;
    bool notInteger = false;
    // Positions of the first variable that occurs at more than one unbound position.
    bool repeated[3] = {false, false, false};
    bool hasRepeat = false;
};

ArithmeticArguments classify(const SUBSTITUTION& s, const ATOM& atom) {
    ArithmeticArguments a;
    a.count = std::min(atom.arity(), 3u);
    for (unsigned i = 0; i < a.count; ++i) {
        TERM t = atom.arguments[i];
        if (s.isUnboundVariable(t)) {
            a.unbound[a.unboundCount++] = (int)i;
            continue;
        }
        TERM v = s.value(t);
        if (v.type != TERM_INTEGER)
            a.notInteger = true;
        else
            a.value[i] = v.number();
    }
    for (unsigned i = 0; i < a.unboundCount && !a.hasRepeat; ++i)
        for (unsigned j = i + 1; j < a.unboundCount; ++j)
            if (atom.arguments[a.unbound[i]] == atom.arguments[a.unbound[j]]) {
                a.hasRepeat = true;
                for (unsigned k = i; k < a.unboundCount; ++k)
                    a.repeated[a.unbound[k]] = atom.arguments[a.unbound[k]] == atom.arguments[a.unbound[i]];
                break;
            }
    return a;
}

// All positions of the repeated variable get the same value.
bool repeatHolds(const ArithmeticArguments& a, const int64_t* candidate) {
    if (!a.hasRepeat) return true;
    int64_t first = -1;
    for (unsigned i = 0; i < a.count; ++i) {
        if (!a.repeated[i]) continue;
        if (first < 0)
            first = candidate[i];
        else if (candidate[i] != first)
            return false;
    }
    return true;
}

void bindValue(SUBSTITUTION& s, const ATOM& atom, int position, int64_t value) {
    s.bind((unsigned)atom.arguments[position].value, TERM::integer((int32_t)value));
}

bool holdsGround(unsigned builtin, const int64_t* v) {
    switch (builtin) {
        case BUILTIN_INT:
            return true;
        case BUILTIN_SUCC:
            return v[0] + 1 == v[1];
        case BUILTIN_PLUS:
            return v[0] + v[1] == v[2];
        default:
            return v[0] * v[1] == v[2];
    }
}

// The one unbound position u computed from the others; false when there is no value.
bool solveOne(unsigned builtin, int u, const int64_t* v, int64_t& result) {
    switch (builtin) {
        case BUILTIN_SUCC:
            result = u == 1 ? v[0] + 1 : v[1] - 1;
            return true;
        case BUILTIN_PLUS:
            result = u == 2 ? v[0] + v[1] : v[2] - v[u == 0 ? 1 : 0];
            return true;
        default: {
            if (u == 2) {
                result = v[0] * v[1];
                return true;
            }
            int64_t d = v[u == 0 ? 1 : 0];
            if (d == 0 || v[2] % d != 0) return false;
            result = v[2] / d;
            return true;
        }
    }
}

}  // namespace

// Generators keep their position in the state: `inner` is the next value of
// the first generated argument, `outer` the second of a pair (also the second
// factor while the first is 0 in X*Y = 0). Candidates that
// fail the range or repeat test are skipped; once a computed value is out of
// range for good (it only moves further out as the counter grows), the
// generator stops instead of counting on to maxint.
static bool evaluateArithmetic(SUBSTITUTION& s, const ATOM& atom, unsigned builtin, LITERALSTATE& state) {
    if (maxint < 0) internalError("#maxint undefined");
    const int64_t M = maxint;
    ArithmeticArguments a = classify(s, atom);
    if (a.notInteger) return false;
    int64_t v[3] = {a.value[0], a.value[1], a.value[2]};
    if (a.unboundCount == 0) {
        if (state.inner) return false;
        state.inner = 1;
        return holdsGround(builtin, v);
    }
    if (builtin == BUILTIN_INT) {
        if (state.inner > M) return false;
        bindValue(s, atom, 0, state.inner++);
        return true;
    }
    if (a.unboundCount == 1) {
        const int u = a.unbound[0];
        if (builtin == BUILTIN_TIMES && u != 2 && v[u == 0 ? 1 : 0] == 0 && v[2] == 0) {
            // 0 times anything is 0: every value in range is a factor.
            if (state.inner > M) return false;
            bindValue(s, atom, u, state.inner++);
            return true;
        }
        if (state.inner) return false;
        state.inner = 1;
        int64_t r;
        if (!solveOne(builtin, a.unbound[0], v, r) || r < 0 || r > M) return false;
        bindValue(s, atom, a.unbound[0], r);
        return true;
    }
    if (a.unboundCount == 2) {
        const int u1 = a.unbound[0], u2 = a.unbound[1];
        if (a.hasRepeat && builtin == BUILTIN_SUCC) return false;
        const int64_t other = u2 == 2 ? v[u1 == 0 ? 1 : 0] : v[2];
        for (;;) {
            int64_t x = state.inner;
            if (x > M) return false;
            state.inner++;
            int64_t y;
            if (builtin == BUILTIN_SUCC) {
                y = x + 1;
            } else if (builtin == BUILTIN_PLUS) {
                y = u2 == 2 ? x + other : other - x;
            } else if (u2 == 2) {
                y = x * other;
            } else if (x == 0) {
                // 0 times any second factor: a solution for each of them when the product is 0.
                if (other != 0 || state.outer > M) continue;
                state.inner = 0;
                y = state.outer++;
            } else {
                if (other > 0 && x > other) return false;  // no divisor above the product
                if (other % x != 0) continue;
                y = other / x;
            }
            if (y < 0) return false;
            if (y > M) {
                // A computed third argument only grows with x; a computed second
                // one (Z - x, Z / x) shrinks back into range.
                if (u2 == 2 || builtin == BUILTIN_SUCC) return false;
                continue;
            }
            v[u1] = x;
            v[u2] = y;
            if (!repeatHolds(a, v)) continue;
            bindValue(s, atom, u1, x);
            bindValue(s, atom, u2, y);
            return true;
        }
    }
    // Three unbound arguments: pairs (x, y), y in the outer loop, both from 0 to maxint.
    for (;;) {
        if (state.outer > M) return false;
        int64_t x = state.inner, y = state.outer;
        if (x > M) {
            state.inner = 0;
            state.outer++;
            continue;
        }
        state.inner++;
        int64_t z = builtin == BUILTIN_PLUS ? x + y : x * y;
        if (z > M) {
            // Larger x only give larger sums and products in this row.
            state.inner = M + 1;
            continue;
        }
        v[0] = x;
        v[1] = y;
        v[2] = z;
        if (!repeatHolds(a, v)) continue;
        bindValue(s, atom, 0, x);
        bindValue(s, atom, 1, y);
        bindValue(s, atom, 2, z);
        return true;
    }
}

bool evaluateBuiltin(SUBSTITUTION& substitution, const LITERAL& literal, LITERALSTATE& state) {
    const ATOM& atom = literal.atom;
    const unsigned builtin = atom.predicate;
    if (builtin >= BUILTIN_INT) return evaluateArithmetic(substitution, atom, builtin, state);
    if (state.inner) return false;
    state.inner = 1;
    int c = compareBuiltinTerms(substitution.value(atom.arguments[0]), substitution.value(atom.arguments[1]));
    return comparisonHolds(builtin, c);
}
