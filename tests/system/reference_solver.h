// A brute-force answer-set solver for small non-ground programs, the
// reference of the whole-solver differential test. It shares no code with
// Quarn: it grounds every rule over all substitutions of the program's
// constants, enumerates the interpretations of the atoms that can be derived
// at all, and keeps those that are models whose reduct has no smaller model.
//
//   RefProgram               rules, constraints and weak constraints as records, printable as rule text
//   referenceAnswerSets(p) the answer sets (sorted atom texts) with their costs, or nothing when
//                          more atoms than the enumeration allows could be derived
//
// Aggregates must not depend on the atoms whose rules contain them (the
// generator keeps them stratified), so they are evaluated in the candidate
// itself, like negative literals, both in the model and the reduct test.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct RefAtom {
    std::string predicate;          // true negation is part of the name: "-p"
    std::vector<std::string> args;  // a variable starts with a capital letter
    std::string text() const {
        std::string t = predicate;
        for (size_t i = 0; i < args.size(); ++i) t += (i ? "," : "(") + args[i];
        return args.empty() ? t : t + ")";
    }
};

struct RefGuard {
    int value = 0;
    bool strict = false;
};

struct RefLiteral;

// kind is "#count", "#sum", "#times", "#min" or "#max"; the value of an
// element is its first aggregated variable.
struct RefAggregate {
    std::string kind;
    std::vector<std::string> variables;
    std::vector<RefLiteral> conjunction;
    std::optional<RefGuard> lower, upper;
};

struct RefLiteral {
    enum Kind { ORDINARY, NOT_EQUAL, AGGREGATE } kind = ORDINARY;
    bool negative = false;
    RefAtom atom;                         // ORDINARY
    std::string left, right;              // NOT_EQUAL
    std::vector<RefAggregate> aggregate;  // AGGREGATE: exactly one

    std::string text() const {
        std::string t = negative ? "not " : "";
        if (kind == NOT_EQUAL) return t + left + " != " + right;
        if (kind == ORDINARY) return t + atom.text();
        const RefAggregate& a = aggregate[0];
        if (a.lower) t += std::to_string(a.lower->value) + (a.lower->strict ? " < " : " <= ");
        t += a.kind + "{";
        for (size_t i = 0; i < a.variables.size(); ++i) t += (i ? "," : "") + a.variables[i];
        t += " :";
        for (size_t i = 0; i < a.conjunction.size(); ++i) t += (i ? ", " : " ") + a.conjunction[i].text();
        t += "}";
        if (a.upper) t += std::string(a.upper->strict ? " < " : " <= ") + std::to_string(a.upper->value);
        return t;
    }
};

struct RefRule {
    enum Kind { RULE, CONSTRAINT, WEAK } kind = RULE;
    std::vector<RefAtom> head;  // a fact is a rule without body
    std::vector<RefLiteral> body;
    int weight = 1, level = 1;  // WEAK

    std::string text() const {
        std::string t = kind == WEAK ? ":~ " : "";
        for (size_t i = 0; i < head.size(); ++i) t += (i ? " v " : "") + head[i].text();
        if (kind == CONSTRAINT)
            t += ":- ";
        else if (kind == RULE && !body.empty())
            t += " :- ";
        for (size_t i = 0; i < body.size(); ++i) t += (i ? ", " : "") + body[i].text();
        t += ".";
        if (kind == WEAK) t += " [" + std::to_string(weight) + ":" + std::to_string(level) + "]";
        return t;
    }
};

struct RefProgram {
    std::vector<RefRule> rules;
    std::string text() const {
        std::string t;
        for (const RefRule& r : rules) t += r.text() + "\n";
        return t;
    }
};

using RefCost = std::map<int, int>;  // level -> weight, levels of weight 0 left out

struct RefAnswerSet {
    std::set<std::string> atoms;
    RefCost cost;
};

namespace reference {

inline bool isVariable(const std::string& t) {
    return !t.empty() && t[0] >= 'A' && t[0] <= 'Z';
}

using SUBSTITUTION = std::map<std::string, std::string>;

inline std::string substitute(const SUBSTITUTION& s, const std::string& t) {
    auto it = s.find(t);
    return it == s.end() ? t : it->second;
}

inline RefAtom substitute(const SUBSTITUTION& s, const RefAtom& a) {
    RefAtom g{a.predicate, {}};
    for (const std::string& t : a.args) g.args.push_back(substitute(s, t));
    return g;
}

inline void collectVariables(const RefLiteral& l, std::set<std::string>& out, bool intoAggregates) {
    if (l.kind == RefLiteral::ORDINARY)
        for (const std::string& t : l.atom.args)
            if (isVariable(t)) out.insert(t);
    if (l.kind == RefLiteral::NOT_EQUAL)
        for (const std::string* t : {&l.left, &l.right})
            if (isVariable(*t)) out.insert(*t);
    if (l.kind == RefLiteral::AGGREGATE && intoAggregates)
        for (const RefLiteral& c : l.aggregate[0].conjunction) collectVariables(c, out, true);
}

// Calls f with every substitution of the variables over the universe.
template <class F>
void forEachSubstitution(const std::vector<std::string>& variables, const std::vector<std::string>& universe,
                         SUBSTITUTION& s, size_t i, F&& f) {
    if (i == variables.size()) return f(s);
    for (const std::string& c : universe) {
        s[variables[i]] = c;
        forEachSubstitution(variables, universe, s, i + 1, f);
    }
    s.erase(variables[i]);
}

// A ground body over atom numbers: the atoms that must be true and false,
// and aggregates (index, negated).
struct GroundBody {
    std::vector<int> positive, negative;
    std::vector<std::pair<int, bool>> aggregates;
};

struct GroundAggregate {
    std::string kind;
    RefGuard lower{0, false}, upper{INT_MAX, false};
    // element tuple -> the ground conjunctions that give it
    std::map<std::vector<std::string>, std::vector<GroundBody>> elements;
};

struct GRULE {
    std::vector<int> head;
    GroundBody body;
    RefRule::Kind kind;
    int weight, level;
};

struct Grounding {
    std::vector<std::string> atoms;
    std::map<std::string, int> number;
    std::vector<GRULE> rules;
    std::vector<GroundAggregate> aggregates;

    int atom(const RefAtom& a) {
        auto [it, added] = number.emplace(a.text(), (int)atoms.size());
        if (added) atoms.push_back(a.text());
        return it->second;
    }

    // Adds the literals to the body; false when a built-in fails.
    bool groundBody(const std::vector<RefLiteral>& literals, SUBSTITUTION& s,
                    const std::vector<std::string>& universe, GroundBody& body) {
        for (const RefLiteral& l : literals) {
            if (l.kind == RefLiteral::NOT_EQUAL) {
                if ((substitute(s, l.left) != substitute(s, l.right)) == l.negative) return false;
            } else if (l.kind == RefLiteral::ORDINARY) {
                (l.negative ? body.negative : body.positive).push_back(atom(substitute(s, l.atom)));
            } else {
                const RefAggregate& a = l.aggregate[0];
                GroundAggregate g;
                g.kind = a.kind;
                if (a.lower) g.lower = *a.lower;
                if (a.upper) g.upper = *a.upper;
                std::set<std::string> inner;
                for (const RefLiteral& c : a.conjunction) collectVariables(c, inner, true);
                std::vector<std::string> local;
                for (const std::string& v : inner)
                    if (!s.count(v)) local.push_back(v);
                SUBSTITUTION t = s;
                forEachSubstitution(local, universe, t, 0, [&](SUBSTITUTION& u) {
                    GroundBody element;
                    if (!groundBody(a.conjunction, u, universe, element)) return;
                    std::vector<std::string> tuple;
                    for (const std::string& v : a.variables) tuple.push_back(substitute(u, v));
                    g.elements[tuple].push_back(element);
                });
                body.aggregates.emplace_back((int)aggregates.size(), l.negative);
                aggregates.push_back(std::move(g));
            }
        }
        return true;
    }

    void ground(const RefProgram& p) {
        std::set<std::string> constants;
        for (const RefRule& r : p.rules) {
            for (const RefAtom& a : r.head)
                for (const std::string& t : a.args)
                    if (!isVariable(t)) constants.insert(t);
            std::vector<const RefLiteral*> todo;
            for (const RefLiteral& l : r.body) todo.push_back(&l);
            while (!todo.empty()) {
                const RefLiteral& l = *todo.back();
                todo.pop_back();
                if (l.kind == RefLiteral::ORDINARY)
                    for (const std::string& t : l.atom.args)
                        if (!isVariable(t)) constants.insert(t);
                if (l.kind == RefLiteral::NOT_EQUAL)
                    for (const std::string* t : {&l.left, &l.right})
                        if (!isVariable(*t)) constants.insert(*t);
                if (l.kind == RefLiteral::AGGREGATE)
                    for (const RefLiteral& c : l.aggregate[0].conjunction) todo.push_back(&c);
            }
        }
        const std::vector<std::string> universe(constants.begin(), constants.end());
        for (const RefRule& r : p.rules) {
            std::set<std::string> global;
            for (const RefAtom& a : r.head)
                for (const std::string& t : a.args)
                    if (isVariable(t)) global.insert(t);
            for (const RefLiteral& l : r.body) collectVariables(l, global, false);
            SUBSTITUTION s;
            forEachSubstitution({global.begin(), global.end()}, universe, s, 0, [&](SUBSTITUTION& u) {
                GRULE g{{}, {}, r.kind, r.weight, r.level};
                if (!groundBody(r.body, u, universe, g.body)) return;
                for (const RefAtom& a : r.head) g.head.push_back(atom(substitute(u, a)));
                rules.push_back(std::move(g));
            });
        }
    }
};

// Integer value of a constant, or nothing for a symbol.
inline std::optional<int64_t> integer(const std::string& t) {
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoll(t);
}

}  // namespace reference

// The answer sets of p, each with its cost; nothing when more than
// maxUnknown atoms are neither facts nor underivable.
inline std::optional<std::vector<RefAnswerSet>> referenceAnswerSets(const RefProgram& p,
                                                                    int maxUnknown = 15) {
    using namespace reference;
    Grounding g;
    g.ground(p);
    const size_t atoms = g.atoms.size();
    // Facts, and the atoms some rule could derive when negation and
    // aggregates are ignored: every other atom is false in every answer set.
    std::vector<char> fact(atoms, 0), possible(atoms, 0);
    for (const GRULE& r : g.rules)
        if (r.kind == RefRule::RULE && r.head.size() == 1 && r.body.positive.empty() &&
            r.body.negative.empty() && r.body.aggregates.empty())
            fact[r.head[0]] = possible[r.head[0]] = 1;
    for (bool changed = true; changed;) {
        changed = false;
        for (const GRULE& r : g.rules) {
            if (r.kind != RefRule::RULE) continue;
            bool body = true;
            for (int a : r.body.positive) body &= possible[a] != 0;
            if (!body) continue;
            for (int h : r.head)
                if (!possible[h]) possible[h] = 1, changed = true;
        }
    }
    std::vector<int> bit(atoms, -1);
    std::vector<int> unknown;
    for (size_t a = 0; a < atoms; ++a)
        if (possible[a] && !fact[a]) bit[a] = (int)unknown.size(), unknown.push_back((int)a);
    if ((int)unknown.size() > maxUnknown) return std::nullopt;

    // Truth of an atom in the interpretation m over the unknown atoms.
    auto holds = [&](int a, uint32_t m) {
        return fact[a] || (possible[a] && bit[a] >= 0 && (m >> bit[a] & 1));
    };
    auto conjunctionHolds = [&](const GroundBody& b, uint32_t m) {
        for (int a : b.positive)
            if (!holds(a, m)) return false;
        for (int a : b.negative)
            if (holds(a, m)) return false;
        return true;
    };
    // Aggregates in p have conjunctions without aggregates. A #min without a
    // true element is the largest 32-bit integer, a #max the smallest.
    auto aggregateHolds = [&](const GroundAggregate& a, uint32_t m) {
        int64_t count = 0, sum = 0, product = 1, least = INT32_MAX, greatest = INT32_MIN;
        for (const auto& [tuple, conjunctions] : a.elements) {
            bool any = false;
            for (const GroundBody& c : conjunctions) any |= conjunctionHolds(c, m);
            if (!any) continue;
            ++count;
            const int64_t value = integer(tuple[0]).value_or(0);
            sum += value;
            product *= value;
            least = std::min(least, value);
            greatest = std::max(greatest, value);
        }
        int64_t value = count;
        if (a.kind == "#sum") value = sum;
        if (a.kind == "#times") value = product;
        if (a.kind == "#min") value = least;
        if (a.kind == "#max") value = greatest;
        return (a.lower.strict ? a.lower.value < value : a.lower.value <= value) &&
               (a.upper.strict ? value < a.upper.value : value <= a.upper.value);
    };
    // The body in m; with reductOf, negative literals and aggregates are read
    // in that interpretation instead (the reduct by it).
    auto bodyHolds = [&](const GroundBody& b, uint32_t m, uint32_t reductOf) {
        for (int a : b.positive)
            if (!holds(a, m)) return false;
        for (int a : b.negative)
            if (holds(a, reductOf)) return false;
        for (auto [index, negated] : b.aggregates) {
            if (aggregateHolds(g.aggregates[(size_t)index], reductOf) == negated) return false;
        }
        return true;
    };
    auto headHolds = [&](const GRULE& r, uint32_t m) {
        for (int h : r.head)
            if (holds(h, m)) return true;
        return false;
    };
    auto modelOfReduct = [&](uint32_t n, uint32_t m) {
        for (const GRULE& r : g.rules)
            if (r.kind == RefRule::RULE && bodyHolds(r.body, n, m) && !headHolds(r, n)) return false;
        return true;
    };
    // Opposite literals p(t) and -p(t) never hold together.
    std::vector<std::pair<int, int>> opposites;
    for (size_t a = 0; a < atoms; ++a)
        if (g.atoms[a][0] == '-') {
            auto it = g.number.find(g.atoms[a].substr(1));
            if (it != g.number.end()) opposites.emplace_back((int)a, it->second);
        }

    std::vector<RefAnswerSet> result;
    const uint32_t all = (uint32_t)1 << unknown.size();
    for (uint32_t m = 0; m < all; ++m) {
        if (!modelOfReduct(m, m)) continue;
        bool rejected = false;
        for (const GRULE& r : g.rules) rejected |= r.kind == RefRule::CONSTRAINT && bodyHolds(r.body, m, m);
        for (auto [a, b] : opposites) rejected |= holds(a, m) && holds(b, m);
        if (rejected) continue;
        // Every model of the reduct inside m holds the atoms that rules with
        // a single head atom in m force: search only above them.
        uint32_t forced = 0;
        for (bool changed = true; changed;) {
            changed = false;
            for (const GRULE& r : g.rules) {
                if (r.kind != RefRule::RULE || !bodyHolds(r.body, forced, m)) continue;
                int inM = 0, only = -1;
                for (int h : r.head)
                    if (bit[h] >= 0 && (m >> bit[h] & 1))
                        ++inM, only = bit[h];
                    else if (fact[h])
                        inM = 2;
                if (inM == 1 && !(forced >> only & 1)) forced |= 1u << only, changed = true;
            }
        }
        bool minimal = true;
        const uint32_t free = m & ~forced;
        for (uint32_t s = (free - 1) & free; minimal && free != 0; s = (s - 1) & free) {
            if (modelOfReduct(forced | s, m)) minimal = false;
            if (s == 0) break;
        }
        if (!minimal) continue;
        RefAnswerSet answer;
        for (size_t a = 0; a < atoms; ++a)
            if (holds((int)a, m)) answer.atoms.insert(g.atoms[a]);
        for (const GRULE& r : g.rules)
            if (r.kind == RefRule::WEAK && bodyHolds(r.body, m, m)) answer.cost[r.level] += r.weight;
        result.push_back(std::move(answer));
    }
    return result;
}

// Whether cost a is below cost b: compared from the highest level down.
inline bool cheaper(const RefCost& a, const RefCost& b) {
    std::set<int> levels;
    for (auto& [l, w] : a) levels.insert(l);
    for (auto& [l, w] : b) levels.insert(l);
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        auto x = a.find(*it), y = b.find(*it);
        const int wa = x == a.end() ? 0 : x->second, wb = y == b.end() ? 0 : y->second;
        if (wa != wb) return wa < wb;
    }
    return false;
}
