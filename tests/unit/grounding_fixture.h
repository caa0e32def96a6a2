// Shared pieces of the matching-engine tests: a tiny reader for body text,
// stores and per-predicate flags that stand in for the grounding driver, a
// driver-like runner of ORDEREDBODY + matchBody, and a brute-force reference
// that tries every assignment of the body's variables.
//
// Body text: literals separated by ", "; "not " for negation; infix
// comparisons "X < Y"; other built-ins and atoms in prefix form "+(X,Y,Z)";
// upper-case names are variables (numbered in order of first occurrence),
// digits integers, anything else symbolic constants.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "grounding/derivedatoms.h"
#include "grounding/literalstate.h"
#include "grounding/matchbody.h"
#include "grounding/orderedbody.h"
#include "grounding/predicateindex.h"
#include "model/aggregate.h"
#include "model/settings.h"
#include "test_util.h"

namespace groundingtest {

struct Variables {
    std::map<std::string, int> numbers;
    int of(const std::string& name) {
        auto it = numbers.find(name);
        if (it != numbers.end()) return it->second;
        int n = (int)numbers.size();
        numbers[name] = n;
        return n;
    }
};

inline TERM parseTerm(const std::string& text, Variables& vars) {
    if (isupper((unsigned char)text[0]) || text[0] == '_') return TERM::variable(vars.of(text));
    if (isdigit((unsigned char)text[0])) return TERM::integer(std::stoi(text));
    return TERM::constant((int32_t)CONSTANTS::add(text));
}

inline std::vector<std::string> splitTopLevel(const std::string& text, char separator) {
    std::vector<std::string> parts;
    int depth = 0;
    std::string current;
    for (char c : text) {
        if (c == '(' || c == '{') depth++;
        if (c == ')' || c == '}') depth--;
        if (c == separator && depth == 0) {
            parts.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    parts.push_back(current);
    for (std::string& p : parts) {
        size_t b = p.find_first_not_of(' '), e = p.find_last_not_of(' ');
        p = b == std::string::npos ? "" : p.substr(b, e - b + 1);
    }
    return parts;
}

// A predicate's kind: EDB for names starting with "e", IDB otherwise.
inline ATOM parseAtom(const std::string& text, Variables& vars) {
    static const char* const infix[] = {"==", "!=", "<=", ">=", "<", ">"};
    for (const char* op : infix) {
        std::string sep = std::string(" ") + op + " ";
        size_t at = text.find(sep);
        if (at != std::string::npos) {
            std::vector<TERM> args = {parseTerm(text.substr(0, at), vars),
                                      parseTerm(text.substr(at + sep.size()), vars)};
            return ATOM::fromPredicate((uint32_t)PREDICATES::find(op), args);
        }
    }
    size_t open = text.find('(');
    std::string name = text.substr(0, open);
    std::vector<TERM> args;
    if (open != std::string::npos)
        for (const std::string& a : splitTopLevel(text.substr(open + 1, text.size() - open - 2), ','))
            args.push_back(parseTerm(a, vars));
    long builtin = PREDICATES::find(name);
    if (builtin >= 0 && builtin < BUILTIN_COUNT) return ATOM::fromPredicate((uint32_t)builtin, args);
    return ATOM(name, args, name[0] == 'e' ? KIND_EDB : KIND_IDB);
}

inline CONJUNCTION parseBody(const std::string& text, Variables& vars) {
    CONJUNCTION body;
    for (const std::string& part : splitTopLevel(text, ',')) {
        bool negative = part.rfind("not ", 0) == 0;
        body.add(LITERAL(parseAtom(negative ? part.substr(4) : part, vars), negative));
    }
    return body;
}

struct Guard {
    TERM term;
    bool inclusive = true;
};

// An aggregate literal "#kind{V : inner}" with guards; the inner atom shares the body's variables.
inline LITERAL aggregateLiteral(int kind, const std::string& variable, const std::string& inner,
                                Variables& vars, Guard lower, Guard upper, bool assignment = false,
                                bool negative = false) {
    AGGREGATEATOM a;
    a.function = AGGREGATEFUNCTION::create(kind);
    a.function->variables.push_back(TERM::variable(vars.of(variable)));
    a.function->conjunction.add(LITERAL(parseAtom(inner, vars), false));
    a.lowerGuard = lower.term;
    a.lowerInclusive = lower.inclusive;
    a.upperGuard = upper.term;
    a.upperInclusive = upper.inclusive;
    a.assignment = assignment;
    // A predicate of its own per keyword keeps the tests off the name tables' "#count" entry.
    ATOM atom;
    atom.predicate = PREDICATES::add(std::string(aggregateKeyword(kind)) + "_test", 0, KIND_AGGREGATE).first;
    atom.aggregate = std::make_unique<AGGREGATEATOM>(std::move(a));
    return LITERAL(std::move(atom), negative);
}

inline ATOM parseGround(const std::string& text) {
    Variables none;
    return parseAtom(text, none);
}

// Stores and flags of one scenario; the global EDB and derivedAtoms are reset.
struct World {
    DERIVEDATOMS delta;
    std::vector<int32_t> extensionSizes, newCounts;
    std::vector<uint8_t> complete, deterministic;
    std::unique_ptr<PREDICATEINDEX> index;

    World() {
        EDB.clear();
        derivedAtoms.clear();
    }

    void fact(const std::string& a) { EDB.add(parseGround(a)); }
    void settledTrue(const std::string& a) { derivedAtoms.trueAtoms.add(parseGround(a)); }
    void settledUndefined(const std::string& a) { derivedAtoms.undefinedAtoms.add(parseGround(a)); }
    void newTrue(const std::string& a) { delta.trueAtoms.add(parseGround(a)); }
    void newUndefined(const std::string& a) { delta.undefinedAtoms.add(parseGround(a)); }
    // Predicates named in `growing` are recursive (not complete); every other
    // one is complete, and deterministic unless it has undefined atoms.
    void finish(const std::set<std::string>& growing = {}) {
        const unsigned n = PREDICATES::count();
        extensionSizes.assign(n, 0);
        newCounts.assign(n, 0);
        complete.assign(n, 1);
        deterministic.assign(n, 1);
        for (unsigned p = 0; p < n; ++p) {
            int kind = PREDICATES::kind(p);
            if (kind == KIND_BUILTIN || kind == KIND_AGGREGATE || growing.count(PREDICATES::name(p)))
                complete[p] = 0;
            extensionSizes[p] =
                (int32_t)(EDB.predicateRange(p).size() + derivedAtoms.trueAtoms.predicateRange(p).size() +
                          derivedAtoms.undefinedAtoms.predicateRange(p).size());
            newCounts[p] = (int32_t)(delta.trueAtoms.predicateRange(p).size() +
                                     delta.undefinedAtoms.predicateRange(p).size());
            if (!derivedAtoms.undefinedAtoms.predicateRange(p).empty() ||
                !delta.undefinedAtoms.predicateRange(p).empty())
                deterministic[p] = 0;
        }
        index = std::make_unique<PREDICATEINDEX>();
    }
    // Flags for predicates registered after finish() (bodies read later): they
    // have no atoms, so they are complete, deterministic and empty.
    void cover() {
        const unsigned n = PREDICATES::count();
        for (unsigned p = (unsigned)complete.size(); p < n; ++p) {
            int kind = PREDICATES::kind(p);
            complete.push_back(kind != KIND_BUILTIN && kind != KIND_AGGREGATE);
            deterministic.push_back(1);
            extensionSizes.push_back(0);
            newCounts.push_back(0);
        }
    }
    MatchContext context() {
        cover();
        MatchContext c;
        c.delta = &delta;
        c.complete = complete.data();
        c.deterministic = deterministic.data();
        c.extensionSizes = extensionSizes.data();
        c.index = index.get();
        return c;
    }
};

using Binding = std::vector<TERM>;  // by variable number

struct TermLess {
    bool operator()(const Binding& a, const Binding& b) const {
        if (a.size() != b.size()) return a.size() < b.size();
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return a[i].type != b[i].type ? a[i].type < b[i].type : a[i].value < b[i].value;
        return false;
    }
};
using BindingBag = std::multiset<Binding, TermLess>;

struct RunOptions {
    int kind = STATEMENT_WEAK_CONSTRAINT;
    bool exitMode = true;
    int iteration = 1;
    const std::vector<uint32_t>* headVariables = nullptr;
};

// What the grounding driver does for one statement: order, skip empty
// variants, match; every instance's binding of variables 0..variableCount-1.
inline BindingBag runMatcher(World& w, CONJUNCTION& body, unsigned variableCount, const RunOptions& o) {
    BindingBag found;
    MatchContext c = w.context();
    ORDEREDBODY ordered(body, *w.index, w.extensionSizes.data(), o.exitMode ? nullptr : w.newCounts.data(),
                        w.complete.data(), w.deterministic.data(), o.exitMode, o.iteration);
    EXPECT_FALSE(ordered.hasError());
    if (o.exitMode) {
        if (ordered.isEmpty()) return found;
    } else {
        while (ordered.isEmpty()) {
            if (ordered.isLastDeltaLiteral()) return found;
            ordered.nextDeltaLiteral();
        }
    }
    matchBody(ordered, c, o.kind, o.exitMode, o.headVariables, [&] {
        Binding b(variableCount);
        for (unsigned v = 0; v < variableCount; ++v) b[v] = c.substitution[v];
        found.insert(b);
    });
    for (unsigned v = 0; v < SUBSTITUTION::SIZE; ++v) EXPECT_FALSE(c.substitution.isBound(v)) << "slot " << v;
    return found;
}

}  // namespace groundingtest
