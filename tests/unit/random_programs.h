// Random small ground programs and their answer sets by brute force, for the
// model-generator tests.
//
//   answerSets(p)          the answer sets of a fixture's program, as bit masks over p.names
//   randomProgram(rng, n)  rules (some disjunctive), constraints and weak constraints over n atoms
//   randomAggregateProgram(rng)   guessed atoms below, aggregates over them in
//                          the rules and constraints of the atoms above
//   withoutDuplicates(t)   the text without repeated body literals
//   randomColouring(rng, n, e)    3-colouring of a random graph over n nodes and about e edges
#pragma once

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "generator_fixture.h"

// Whether an aggregate literal's atom holds in the interpretation m: its
// value over the true elements lies between the guards; #min of no element is
// the largest integer, #max of no element the smallest.
inline bool aggregateHolds(const GroundFixture::FixtureAggregate& a, const std::vector<uint32_t>& bit,
                           uint32_t m) {
    int64_t count = 0, sum = 0, product = 1, least = INT32_MAX, greatest = INT32_MIN;
    for (const auto& [value, atom] : a.elements) {
        if (!(bit[atom] & m)) continue;
        ++count;
        sum += value;
        product *= value;
        least = std::min<int64_t>(least, value);
        greatest = std::max<int64_t>(greatest, value);
    }
    const int64_t value[] = {0, 0, count, greatest, least, sum, product};
    return a.lower <= value[a.kind] && value[a.kind] <= a.upper;
}

// Whether a body holds in the interpretation m, aggregate literals evaluated
// in m too.
inline bool bodyHoldsIn(const GroundFixture& p, const GCONJUNCTION& body, const std::vector<uint32_t>& bit,
                        uint32_t m) {
    for (const GLITERAL& l : body) {
        auto aggregate = p.aggregates.find(l.atom);
        const bool atomHolds = aggregate != p.aggregates.end() ? aggregateHolds(aggregate->second, bit, m)
                                                               : (bit[l.atom] & m) != 0;
        if (atomHolds == l.negative) return false;
    }
    return true;
}

// The answer sets of the fixture's program over its own atoms, as bit masks:
// models of the program that are minimal models of their reduct. Aggregates
// range over atoms that do not depend on them, so they are evaluated in the
// candidate itself, like negative literals.
inline std::vector<uint32_t> answerSets(GroundFixture& p) {
    const size_t k = p.names.size();
    std::vector<uint32_t> bit(groundAtoms.size(), 0);
    for (size_t i = 0; i < k; ++i) bit[p.atom(p.names[i])] = 1u << i;
    // Aggregate truth by (aggregate, interpretation), computed on first need.
    std::vector<uint32_t> aggregateIndex(groundAtoms.size(), UINT32_MAX);
    std::vector<const GroundFixture::FixtureAggregate*> aggregateList;
    for (const auto& [atom, aggregate] : p.aggregates) {
        aggregateIndex[atom] = (uint32_t)aggregateList.size();
        aggregateList.push_back(&aggregate);
    }
    std::vector<int8_t> aggregateTruth(aggregateList.size() << k, -1);
    auto aggregateIn = [&](uint32_t index, uint32_t m) {
        int8_t& truth = aggregateTruth[((size_t)index << k) | m];
        if (truth < 0) truth = aggregateHolds(*aggregateList[index], bit, m);
        return truth != 0;
    };
    auto holds = [&](const GCONJUNCTION& body, uint32_t m, uint32_t reductOf, bool reduct) {
        for (const GLITERAL& l : body) {
            const uint32_t aggregate = aggregateIndex[l.atom];
            const bool atomHolds = aggregate != UINT32_MAX ? aggregateIn(aggregate, reductOf)
                                   : l.negative            ? (bit[l.atom] & (reduct ? reductOf : m)) != 0
                                                           : (bit[l.atom] & m) != 0;
            if (atomHolds == l.negative) return false;
        }
        return true;
    };
    auto model = [&](uint32_t m, uint32_t reductOf, bool reduct) {
        for (const GRULE& r : p.rules) {
            if (!holds(r.body, m, reductOf, reduct)) continue;
            bool head = false;
            for (uint32_t h : r.head) head |= (bit[h] & m) != 0;
            if (!head) return false;
        }
        return true;
    };
    std::vector<uint32_t> result;
    for (uint32_t m = 0; m < (1u << k); ++m) {
        if (!model(m, m, false)) continue;
        bool violated = false;
        for (const GCONSTRAINT& c : p.constraints) violated |= holds(c.body, m, m, false);
        if (violated) continue;
        bool minimal = true;
        for (uint32_t s = (m - 1) & m; minimal && s != m; s = (s - 1) & m) {
            if (model(s, m, true)) minimal = false;
            if (s == 0) break;
        }
        if (minimal) result.push_back(m);
    }
    return result;
}

inline std::string randomProgram(std::mt19937& rng, int atoms) {
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    auto name = [&]() { return std::string(1, (char)('a' + pick(atoms))); };
    std::string text;
    auto body = [&](int max) {
        std::string b;
        int n = pick(max + 1);
        for (int i = 0; i < n; ++i) b += (i ? ", " : "") + std::string(pick(3) == 0 ? "not " : "") + name();
        return b;
    };
    for (int i = 0, rules = 4 + pick(7); i < rules; ++i) {
        std::string head = name();
        if (pick(4) == 0) {
            std::string other = name();
            if (other != head) head += " v " + other;
        }
        std::string b = body(3);
        text += head + (b.empty() ? "" : " :- " + b) + ". ";
    }
    for (int i = 0, n = pick(3); i < n; ++i) {
        std::string b = body(2);
        if (!b.empty()) text += ":- " + b + ". ";
    }
    for (int i = 0, n = pick(3); i < n; ++i) {
        std::string b = body(2);
        if (!b.empty())
            text +=
                ":~ " + b + ". [" + std::to_string(1 + pick(3)) + ":" + std::to_string(1 + pick(2)) + "] ";
    }
    return text;
}

// Atoms a.. are guessed in pairs or derived among themselves; aggregates over
// them, with random kinds, element values and guards (either may be missing,
// so a #min or #max may range over no true element), appear in the rules of
// x, y, z, in constraints and in weak constraints.
inline std::string randomAggregateProgram(std::mt19937& rng) {
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    const int low = 3 + pick(4);
    auto lowName = [&]() { return std::string(1, (char)('a' + pick(low))); };
    auto highName = [&]() { return std::string(1, (char)('x' + pick(3))); };
    std::string text;
    for (int i = 0; i + 1 < low; i += 2) {
        std::string a(1, (char)('a' + i)), b(1, (char)('a' + i + 1));
        text += pick(4) == 0 ? a + " v " + b + ". " : a + " :- not " + b + ". " + b + " :- not " + a + ". ";
    }
    for (int i = 0, n = pick(3); i < n; ++i)
        text += lowName() + " :- " + (pick(2) ? "not " : "") + lowName() + ". ";
    static const char* const keywords[] = {"#count", "#sum", "#times", "#min", "#max"};
    static const int guardRange[] = {5, 9, 13, 4, 4};
    auto aggregate = [&]() {
        const int kind = pick(5), range = guardRange[kind];
        std::string t;
        if (pick(3) != 0) t += std::to_string(pick(range)) + (pick(2) ? "<=" : "<");
        t += std::string(keywords[kind]) + "{";
        std::vector<int> members;
        for (int i = 0, n = 1 + pick(4); i < n; ++i) {
            int a = pick(low);
            if (std::find(members.begin(), members.end(), a) != members.end()) continue;
            members.push_back(a);
            t += (members.size() > 1 ? ";" : "") + std::to_string(pick(4)) + ":" +
                 std::string(1, (char)('a' + a));
        }
        t += "}";
        if (pick(3) != 0) t += std::string(pick(2) ? "<=" : "<") + std::to_string(pick(range));
        return (pick(3) == 0 ? "not " : "") + t;
    };
    auto extra = [&]() {
        switch (pick(4)) {
            case 0:
                return ", " + aggregate();
            case 1:
                return ", " + std::string(pick(2) ? "not " : "") + lowName();
            case 2:
                return ", " + std::string(pick(2) ? "not " : "") + highName();
            default:
                return std::string();
        }
    };
    for (int i = 0, n = 2 + pick(3); i < n; ++i) text += highName() + " :- " + aggregate() + extra() + ". ";
    for (int i = 0, n = pick(3); i < n; ++i) text += ":- " + aggregate() + extra() + ". ";
    for (int i = 0, n = pick(3); i < n; ++i)
        text += ":~ " + (pick(2) ? lowName() : aggregate()) + extra() + ". [" + std::to_string(1 + pick(3)) +
                ":" + std::to_string(1 + pick(2)) + "] ";
    return text;
}

// Removes the duplicate literals a random text may hold (the grounders store none).
inline std::string withoutDuplicates(const std::string& text) {
    std::string out, statement;
    for (char ch : text) {
        statement += ch;
        if (ch != '.') continue;
        size_t arrow = statement.find(":-");
        if (arrow == std::string::npos) arrow = statement.find(":~");
        if (arrow != std::string::npos) {
            std::string head = statement.substr(0, arrow + 2), rest = statement.substr(arrow + 2);
            rest.pop_back();
            std::vector<std::string> seen;
            std::string literal, kept;
            std::istringstream in(rest);
            while (std::getline(in, literal, ',')) {
                size_t a = literal.find_first_not_of(' ');
                literal = a == std::string::npos ? "" : literal.substr(a);
                if (literal.empty() || std::find(seen.begin(), seen.end(), literal) != seen.end()) continue;
                seen.push_back(literal);
                kept += (kept.empty() ? " " : ", ") + literal;
            }
            statement = head + kept + ".";
        }
        out += statement;
        statement.clear();
    }
    return out + statement;
}

// 3-colouring of a random graph over n nodes, as ground rules and constraints.
inline std::string randomColouring(std::mt19937& rng, int n, int edges) {
    std::string text;
    auto atom = [](int node, char colour) { return "n" + std::to_string(node) + colour; };
    for (int i = 0; i < n; ++i) text += atom(i, 'r') + " v " + atom(i, 'g') + " v " + atom(i, 'b') + ". ";
    for (int e = 0; e < edges; ++e) {
        const int a = (int)(rng() % n), b = (int)(rng() % n);
        if (a == b) continue;
        for (char colour : {'r', 'g', 'b'}) text += ":- " + atom(a, colour) + ", " + atom(b, colour) + ". ";
    }
    return text;
}
