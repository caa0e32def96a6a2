// Body matching against a brute-force reference: every assignment of the
// body's variables over the active domain, checked literal by literal. Seeded
// random bodies and stores cover joins, repeated variables, constants,
// negation, every built-in, the three orderings and the semi-naive variants;
// backjumping may skip bindings only where the ground statement would repeat.
#include <chrono>
#include <random>

#include "grounding/builtins.h"
#include "grounding_fixture.h"

using namespace groundingtest;

namespace {

// The option values for one run. They are plain values; nothing takes effect until a
// ScopedSettings is built from them.
struct Settings {
    int oGo;
    bool oGs;
    int maxIntValue;
};

// Applies one Settings to the globals OGo, OGs and maxint. The tests keep it as a named local
// inside the settings loop, so the matcher and the reference, which reads maxint too, judge
// built-ins by the same bound.
struct ScopedSettings {
    explicit ScopedSettings(Settings s) : oGo(OGo, s.oGo), oGs(OGs, s.oGs), maxInt(maxint, s.maxIntValue) {}
    Setting<int> oGo;
    Setting<bool> oGs;
    Setting<int> maxInt;
};

// The reference semantics of one literal under a full binding.
struct Reference {
    World& world;
    bool exitMode;
    // A literal can draw on the previous iteration's atoms only if it is positive, its predicate
    // is neither a fact nor a built-in predicate, and that predicate is still incomplete. In exit
    // mode the answer is false throughout, so holds() never returns 2 there.
    bool recursive(const LITERAL& l) const {
        int kind = PREDICATES::kind(l.atom.predicate);
        return !exitMode && !l.negative && kind != KIND_EDB && kind != KIND_BUILTIN &&
               !world.complete[l.atom.predicate];
    }
    // The binding is indexed by variable number, so the atom's variables must be numbered below
    // b.size(). With b = {ka, 2}, eb(_0,_1) becomes eb(ka,2).
    static ATOM ground(const ATOM& a, const Binding& b) {
        std::vector<TERM> args;
        for (TERM t : a.arguments) args.push_back(t.isVariable() ? b[(unsigned)t.value] : t);
        return ATOM::fromPredicate(a.predicate, args);
    }
    // Expects a ground atom. holds() returns this result without looking at l.negative, which fits
    // because Scenario::body writes no negated built-in.
    bool builtinHolds(const ATOM& g) const {
        const uint32_t p = g.predicate;
        // The comparisons are numbered below BUILTIN_INT and p itself picks the entry, so the
        // array must keep the order ==, !=, <, >, <=, >=. They skip the integer and range checks
        // below, which apply to the arithmetic built-ins only.
        if (p < BUILTIN_INT) {
            int c = compareBuiltinTerms(g.arguments[0], g.arguments[1]);
            const bool r[] = {c == 0, c != 0, c<0, c> 0, c <= 0, c >= 0};
            return r[p];
        }
        // 64-bit values keep the sum or product of two ints from overflowing. Inputs and result
        // share one bound: with maxint 3, +(1,2,3) holds, while +(2,2,4) fails on the 4 before
        // anything is added.
        int64_t v[3];
        for (unsigned i = 0; i < g.arity(); ++i) {
            if (g.arguments[i].type != TERM_INTEGER) return false;
            v[i] = g.arguments[i].number();
            if (v[i] < 0 || v[i] > maxint) return false;
        }
        if (p == BUILTIN_INT) return true;
        if (p == BUILTIN_SUCC) return v[0] + 1 == v[1];
        if (p == BUILTIN_PLUS) return v[0] + v[1] == v[2];
        return v[0] * v[1] == v[2];
    }
    // Aggregates in these tests range over facts: the count of distinct values is decided.
    static bool aggregateHolds(const LITERAL& l, const Binding& b) {
        // Reads only the first conjunct and the first aggregated variable, which is the shape the
        // tests build.
        const AGGREGATEATOM& a = *l.atom.aggregate;
        const ATOM& inner = a.func().conjunction[0].atom;
        const unsigned aggregated = (unsigned)a.func().variables[0].value;
        std::set<Binding, TermLess> values;
        for (const ATOM& f : EDB.predicateRange(inner.predicate)) {
            bool match = true;
            for (unsigned i = 0; i < inner.arity() && match; ++i) {
                TERM t = inner.arguments[i];
                // The aggregated variable is numbered after the enumerated ones and has no entry
                // in b, so its column must be skipped before b is indexed.
                if (t.isVariable() && (unsigned)t.value == aggregated) continue;
                match = (t.isVariable() ? b[(unsigned)t.value] : t) == f.arguments[i];
            }
            if (match)
                for (unsigned i = 0; i < inner.arity(); ++i)
                    if (inner.arguments[i] == a.func().variables[0]) values.insert({f.arguments[i]});
        }
        // Both guards are inclusive. With eb(ka,0), eb(ka,1) and X = ka the count is 2, so bounds
        // 1 and 2 hold and the negated literal fails.
        const int64_t count = (int64_t)values.size();
        const bool within = count >= a.lowerGuard.number() && count <= a.upperGuard.number();
        return within != l.negative;
    }
    // 0 fails, 1 holds over settled atoms, 2 holds only through the previous iteration's atoms.
    int holds(const LITERAL& l, const Binding& b) const {
        if (l.atom.isAggregate()) return aggregateHolds(l, b);
        ATOM g = ground(l.atom, b);
        const int kind = PREDICATES::kind(g.predicate);
        if (kind == KIND_BUILTIN) return builtinHolds(g);
        // Only a true atom refutes a negative literal; an undefined one leaves it possible and is
        // therefore not looked up. New true atoms refute it as well, whether or not the predicate
        // is recursive here.
        if (l.negative) {
            if (kind == KIND_EDB) return !EDB.contains(g);
            return !derivedAtoms.trueAtoms.contains(g) && !world.delta.trueAtoms.contains(g);
        }
        if (kind == KIND_EDB) return EDB.contains(g);
        // Settled atoms are tested first, so an atom present in both stores counts as old. An
        // undefined atom supports a positive literal just as a true one does.
        if (derivedAtoms.trueAtoms.contains(g) || derivedAtoms.undefinedAtoms.contains(g)) return 1;
        if (recursive(l) && (world.delta.trueAtoms.contains(g) || world.delta.undefinedAtoms.contains(g)))
            return 2;
        return 0;
    }
    // All instances; with `needNew`, only those with some recursive literal on a new atom.
    BindingBag instances(const CONJUNCTION& body, unsigned variableCount, const std::vector<TERM>& domain,
                         bool needNew) const {
        BindingBag result;
        Binding b(variableCount);
        std::vector<size_t> at(variableCount, 0);
        // Counts through the assignments like an odometer, variable 0 fastest. The exit test
        // follows the body check, so a body without variables is still judged once. The cost is
        // the domain size to the power of the variable count, at worst 7^8 for these bodies: V0 to
        // V3 and two fresh variables from each of two built-ins.
        for (;;) {
            for (unsigned v = 0; v < variableCount; ++v) b[v] = domain[at[v]];
            bool ok = true, usesNew = false;
            for (const LITERAL& l : body) {
                int h = holds(l, b);
                if (!h) {
                    ok = false;
                    break;
                }
                usesNew |= h == 2;
            }
            if (ok && (!needNew || usesNew)) result.insert(b);
            // The carry step: with seven values and at = {6,0}, at[0] reaches 7 and returns to 0
            // while at[1] becomes 1. A carry past the last variable means that every combination
            // has been tried.
            unsigned v = 0;
            while (v < variableCount && ++at[v] == domain.size()) at[v++] = 0;
            if (v == variableCount) break;
        }
        return result;
    }
};

// Blanks the variables outside the output and lets the set merge what becomes equal. With output
// {1,0}, the bindings {ka,0} and {ka,1} both turn into {ka,null} and count once.
std::set<Binding, TermLess> project(const BindingBag& bag, const std::vector<uint8_t>& output) {
    std::set<Binding, TermLess> s;
    for (Binding b : bag) {
        for (size_t v = 0; v < b.size(); ++v)
            if (!output[v]) b[v] = TERM::null();
        s.insert(b);
    }
    return s;
}

// A seeded random scenario: stores over a small domain and a safe body.
struct Scenario {
    // The single source of randomness, also used by the tests after body() for aggregates and
    // heads. A scenario depends on the number and order of draws, so adding or moving one pick()
    // changes what the same seed yields from there on.
    std::mt19937 rng;
    // This is also the reference's whole domain, so it must contain the integers 0 to maxint. A
    // larger bound in allSettings needs more integers here, or the matcher could generate values
    // the reference does not try.
    std::vector<std::string> values = {"ka", "kb", "kc", "0", "1", "2", "3"};
    std::string text;
    std::vector<std::string> boundVariables, positiveVariables;
    int fresh = 0;

    explicit Scenario(unsigned seed) : rng(seed) {}
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(int percent) { return pick(100) < percent; }
    std::string value() { return values[(size_t)pick((int)values.size())]; }
    std::string integer() { return std::to_string(pick(4)); }

    // Each possible atom gets its own chance: on average about three of the 7 for a unary
    // predicate and about nine of the 49 for a binary one, so lookups both hit and fail.
    void fillStores(World& w, bool recursiveStores) {
        const char* binary[] = {"eb", "ec", "fd", "ra"};
        const char* unary[] = {"ea", "gd", "rb"};
        for (const char* p : unary)
            for (const std::string& v : values)
                if (chance(45)) place(w, std::string(p) + "(" + v + ")", recursiveStores);
        for (const char* p : binary)
            for (const std::string& a : values)
                for (const std::string& b : values)
                    if (chance(18)) place(w, std::string(p) + "(" + a + "," + b + ")", recursiveStores);
        w.finish({"ra", "rb"});
    }
    void place(World& w, const std::string& atom, bool recursiveStores) {
        // The first letter of the predicate chooses the store, so a new predicate must be named
        // accordingly; a letter other than e, g and f is treated as recursive.
        switch (atom[0]) {
            case 'e':
                w.fact(atom);
                break;
            case 'g':
                w.settledTrue(atom);
                break;
            case 'f':
                chance(50) ? w.settledTrue(atom) : w.settledUndefined(atom);
                break;
            default:
                // In exit mode these atoms have to be settled, because the reference then gives
                // positive literals no support from new atoms.
                if (!recursiveStores) {
                    w.settledTrue(atom);
                    break;
                }
                switch (pick(4)) {
                    case 0:
                        w.settledTrue(atom);
                        break;
                    case 1:
                        w.settledUndefined(atom);
                        break;
                    case 2:
                        w.newTrue(atom);
                        break;
                    default:
                        w.newUndefined(atom);
                }
        }
    }

    std::string argument(bool allowFresh) {
        // Drawing from only four names makes repeats likely, both across literals (joins) and
        // within one literal.
        if (allowFresh && chance(75)) {
            std::string v = "V" + std::to_string(pick(4));
            if (std::find(positiveVariables.begin(), positiveVariables.end(), v) == positiveVariables.end())
                positiveVariables.push_back(v);
            return v;
        }
        // A negated literal reuses variables of positive literals or takes a constant, so it
        // introduces no variable of its own and the body stays safe.
        if (!allowFresh && !positiveVariables.empty() && chance(80))
            return positiveVariables[(size_t)pick((int)positiveVariables.size())];
        return value();
    }
    // integerOnly restricts constants alone. A bound variable may still hold ka, and then the
    // arithmetic literal simply fails for that binding.
    std::string boundTerm(bool integerOnly) {
        if (!boundVariables.empty() && chance(70))
            return boundVariables[(size_t)pick((int)boundVariables.size())];
        return integerOnly ? integer() : value();
    }
    // The W prefix keeps these names apart from V0 to V3, and the counter never goes back, so each
    // name is new to the body.
    std::string freshVariable() {
        std::string v = "W" + std::to_string(fresh++);
        return v;
    }
    void add(const std::string& literal) { text += (text.empty() ? "" : ", ") + literal; }

    std::string atom(const char* const* names, int count, bool allowFresh) {
        std::string name = names[pick(count)];
        int arity = name == "ea" || name == "gd" || name == "rb" ? 1 : 2;
        std::string a = name + "(" + argument(allowFresh);
        if (arity == 2) a += "," + argument(allowFresh);
        return a + ")";
    }

    // Positive literals first, then built-ins that take bound inputs (some
    // generating fresh outputs), then negative literals over bound variables.
    std::string body(bool recursivePredicates) {
        // The recursive predicates must stay last, since a count of 5 cuts off exactly ra and rb.
        static const char* const positives[] = {"ea", "eb", "ec", "fd", "gd", "ra", "rb"};
        int count = recursivePredicates ? 7 : 5;
        int n = 1 + pick(3);
        for (int i = 0; i < n; ++i) add(atom(positives, count, true));
        // From here on boundVariables also collects the outputs of built-ins, while
        // positiveVariables stays as it is. Negated literals and the aggregate draw on the latter,
        // so they do not depend on a W.
        boundVariables = positiveVariables;
        static const char* const comparisons[] = {"==", "!=", "<", ">", "<=", ">="};
        // At most two built-ins. Inputs are drawn before the fresh output is appended, so a
        // literal never feeds on its own output, but the second may use what the first produced.
        for (int i = pick(3); i > 0; --i) {
            switch (pick(8)) {
                case 0:
                case 1:
                    add(boundTerm(false) + " " + comparisons[pick(6)] + " " + boundTerm(false));
                    break;
                case 2: {
                    std::string w = freshVariable();
                    add("#int(" + w + ")");
                    boundVariables.push_back(w);
                    break;
                }
                case 3: {
                    std::string w = freshVariable();
                    // The fresh variable can stand on either side: input 2 gives 3 or 1. Input 3
                    // has no successor within maxint and input 0 no predecessor, so those bindings
                    // yield no instance.
                    add(chance(50) ? "#succ(" + boundTerm(true) + "," + w + ")"
                                   : "#succ(" + w + "," + boundTerm(true) + ")");
                    boundVariables.push_back(w);
                    break;
                }
                case 4: {
                    std::string w = freshVariable(), a = boundTerm(true), b = boundTerm(true);
                    // With W last it is the sum. With W first the literal is solved backwards as W
                    // = b - a, which has no solution when a exceeds b.
                    add(chance(50) ? "+(" + a + "," + b + "," + w + ")" : "+(" + w + "," + a + "," + b + ")");
                    boundVariables.push_back(w);
                    break;
                }
                case 5: {
                    std::string w = freshVariable(), a = boundTerm(true), b = boundTerm(true);
                    // Solved backwards, a product can have several solutions or none: *(W,0,0)
                    // holds for each integer in range, *(W,2,3) for no integer.
                    add(chance(50) ? "*(" + a + "," + b + "," + w + ")" : "*(" + w + "," + a + "," + b + ")");
                    boundVariables.push_back(w);
                    break;
                }
                case 6: {
                    // Only the result is bound, so operand pairs must be enumerated: +(X,Y,3) has
                    // four solutions, from 0,3 to 3,0. When both operands are one variable,
                    // +(X,X,3) has none and *(X,X,1) has just X = 1.
                    std::string x = freshVariable(), y = chance(30) ? x : freshVariable();
                    add((chance(50) ? "+(" : "*(") + x + "," + y + "," + boundTerm(true) + ")");
                    boundVariables.push_back(x);
                    boundVariables.push_back(y);
                    break;
                }
                default:
                    add("#int(" + boundTerm(true) + ")");
            }
        }
        static const char* const negatives[] = {"ea", "eb", "ec", "fd", "gd", "ra", "rb"};
        for (int i = pick(3); i > 0; --i) add("not " + atom(negatives, 7, false));
        return text;
    }
};

std::vector<TERM> domainOf(const Scenario& s) {
    std::vector<TERM> d;
    Variables none;
    for (const std::string& v : s.values) d.push_back(parseTerm(v, none));
    return d;
}

// Marks the variables whose values can show in the ground statement. A literal whose predicate is
// both complete and deterministic is decided while matching, so its variables count only if the
// head or an undecided literal has them too. A weak constraint keeps them all.
std::vector<uint8_t> outputVariables(World& w, const CONJUNCTION& body, unsigned count, int kind,
                                     const std::vector<uint32_t>& head) {
    std::vector<uint8_t> out(count, kind == STATEMENT_WEAK_CONSTRAINT);
    for (uint32_t v : head) out[v] = 1;
    for (const LITERAL& l : body) {
        uint32_t p = l.atom.predicate;
        if (w.complete[p] && w.deterministic[p]) continue;
        for (TERM t : l.atom.arguments)
            if (t.isVariable()) out[(unsigned)t.value] = 1;
    }
    return out;
}

// Rules and constraints may skip instances that agree on the output
// variables: every instance found must be one of the reference, and both
// must agree once projected onto those variables.
void expectProjectedInstances(World& w, const CONJUNCTION& body, unsigned count, int kind,
                              const std::vector<uint32_t>& head, const BindingBag& found,
                              const BindingBag& expected) {
    // This check catches invented instances and the projected comparison catches lost ones. A
    // failing ASSERT returns from this helper only, so the calling test goes on with its next run.
    for (const Binding& b : found) ASSERT_TRUE(expected.count(b)) << "not an instance";
    auto out = outputVariables(w, body, count, kind, head);
    ASSERT_EQ(project(found, out), project(expected, out));
}

const Settings allSettings[] = {{0, true, 3},  {1, true, 3},  {2, true, 3},
                                {0, false, 3}, {1, false, 3}, {2, false, 3}};

std::string describe(const std::string& body, const Settings& s, int kind) {
    return "body: " + body + "  -OGo" + std::to_string(s.oGo) + (s.oGs ? " -OGs" : " -OGs-") + " kind " +
           std::to_string(kind);
}

}  // namespace

// Exit mode (exit rules, constraints, weak constraints): one pass over the settled atoms.
TEST(BodyMatching, RandomBodiesMatchTheReferenceInExitMode) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        Scenario s(seed);
        World w;
        s.fillStores(w, false);
        Variables vars;
        // Must precede the aggregate below, which picks its X from the positiveVariables filled
        // here.
        std::string text = s.body(true);
        CONJUNCTION body = parseBody(text, vars);
        w.cover();
        const unsigned count = (unsigned)vars.numbers.size();  // the aggregated variable is not enumerated
        if (s.chance(40) && !s.positiveVariables.empty()) {
            // #count{Y : eb(X,Y)} within [k, k+j], X bound by a positive literal, maybe negated.
            const std::string x = s.positiveVariables[(size_t)s.pick((int)s.positiveVariables.size())];
            const int k = s.pick(3), j = s.pick(3);
            const bool negative = s.chance(30);
            body.add(aggregateLiteral(AGGREGATE_COUNT, "Agg", "eb(" + x + ",Agg)", vars,
                                      {TERM::integer(k), true}, {TERM::integer(k + j), true}, false,
                                      negative));
            text += std::string(", ") + (negative ? "not " : "") + std::to_string(k) +
                    " <= #count{Agg : eb(" + x + ",Agg)} <= " + std::to_string(k + j);
            w.cover();
        }
        Reference ref{w, true};
        // Drawn outside the settings loop, so the six settings face the same head. It may be
        // empty; then only undecided literals contribute output variables.
        std::vector<uint32_t> head;
        for (unsigned v = 0; v < count; ++v)
            if (s.chance(50)) head.push_back(v);
        for (const Settings& settings : allSettings) {
            ScopedSettings scoped(settings);
            // Computed while the settings are in force, because built-ins depend on maxint, and
            // shared by the three statement kinds, whose instances are the same before any
            // skipping.
            const BindingBag expected = ref.instances(body, count, domainOf(s), false);
            for (int kind : {STATEMENT_WEAK_CONSTRAINT, STATEMENT_CONSTRAINT, STATEMENT_RULE}) {
                // A new index for each run keeps statistics prepared under one setting from
                // steering the order chosen under the next.
                w.index = std::make_unique<PREDICATEINDEX>();
                RunOptions o;
                o.kind = kind;
                o.headVariables = kind == STATEMENT_RULE ? &head : nullptr;
                BindingBag found = runMatcher(w, body, count, o);
                SCOPED_TRACE(describe(text, settings, kind));
                if (kind == STATEMENT_WEAK_CONSTRAINT) {
                    ASSERT_EQ(found, expected);
                    continue;
                }
                expectProjectedInstances(w, body, count, kind,
                                         kind == STATEMENT_RULE ? head : std::vector<uint32_t>{}, found,
                                         expected);
            }
        }
    }
}

// Recursive rules in a later iteration: the variants together find every
// instance that uses at least one atom of the previous iteration, each once
// (with -OGs-, every instance over all atoms).
TEST(BodyMatching, SemiNaiveVariantsMatchTheReference) {
    for (unsigned seed = 1000; seed <= 1400; ++seed) {
        Scenario s(seed);
        World w;
        s.fillStores(w, true);
        Variables vars;
        std::string text = s.body(true);
        CONJUNCTION body = parseBody(text, vars);
        w.cover();
        const unsigned count = (unsigned)vars.numbers.size();
        Reference ref{w, false};
        std::vector<uint32_t> all;
        // With every variable in the head, two different instances cannot give the same ground
        // rule, so the comparison is exact. The random subset allows skipping and needs the
        // projection.
        for (unsigned v = 0; v < count; ++v) all.push_back(v);
        std::vector<uint32_t> some;
        for (unsigned v = 0; v < count; ++v)
            if (s.chance(50)) some.push_back(v);
        for (const Settings& settings : allSettings) {
            ScopedSettings scoped(settings);
            bool hasRecursive = false;
            for (const LITERAL& l : body) hasRecursive |= ref.recursive(l);
            // A body without recursive literals cannot use a new atom, so all its instances are
            // expected. Otherwise semi-naive selection leaves out instances that rest on settled
            // atoms alone.
            const BindingBag expected = ref.instances(body, count, domainOf(s), settings.oGs && hasRecursive);
            for (const std::vector<uint32_t>* head : {&all, &some}) {
                w.index = std::make_unique<PREDICATEINDEX>();
                RunOptions o;
                o.kind = STATEMENT_RULE;
                o.exitMode = false;
                o.iteration = 3;
                o.headVariables = head;
                BindingBag found = runMatcher(w, body, count, o);
                SCOPED_TRACE(describe(text, settings, STATEMENT_RULE));
                if (head == &all) {
                    ASSERT_EQ(found, expected);
                    continue;
                }
                expectProjectedInstances(w, body, count, STATEMENT_RULE, *head, found, expected);
            }
        }
    }
}

// Iteration 0 of a component: the recursive predicates have no settled atoms
// yet, and the first variant reads everything the exit pass derived.
TEST(BodyMatching, FirstIterationReadsAllNewAtoms) {
    for (unsigned seed = 2000; seed <= 2150; ++seed) {
        Scenario s(seed);
        World w;
        s.fillStores(w, true);
        // Only the settled stores are emptied; the ra and rb atoms in world.delta stay. finish()
        // is called again because the stores changed after the call in fillStores.
        for (const char* p : {"ra", "rb"}) {
            uint32_t n = (uint32_t)PREDICATES::find(p);
            derivedAtoms.trueAtoms.clear(n);
            derivedAtoms.undefinedAtoms.clear(n);
        }
        w.finish({"ra", "rb"});
        Variables vars;
        std::string text = s.body(true);
        CONJUNCTION body = parseBody(text, vars);
        w.cover();
        const unsigned count = (unsigned)vars.numbers.size();
        Reference ref{w, false};
        std::vector<uint32_t> all;
        for (unsigned v = 0; v < count; ++v) all.push_back(v);
        for (const Settings& settings : allSettings) {
            ScopedSettings scoped(settings);
            // Passing false for needNew loses nothing: without settled ra or rb atoms, an instance
            // with a recursive literal has to use a new one.
            const BindingBag expected = ref.instances(body, count, domainOf(s), false);
            w.index = std::make_unique<PREDICATEINDEX>();
            RunOptions o;
            o.kind = STATEMENT_RULE;
            o.exitMode = false;
            o.iteration = 0;
            o.headVariables = &all;
            SCOPED_TRACE(describe(text, settings, STATEMENT_RULE));
            ASSERT_EQ(runMatcher(w, body, count, o), expected);
        }
    }
}
