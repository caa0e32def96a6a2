// Random small ground programs and their answer sets by brute force, for the
// model-generator tests.
//
//   answerSets(p)          the answer sets of a fixture's program, as bit masks over p.names
//   randomProgram(rng, n)  rules (some disjunctive), constraints and weak constraints over n atoms
//   withoutDuplicates(t)   the text without repeated body literals
#pragma once

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "generator_fixture.h"

// The answer sets of the fixture's program over its own atoms, as bit masks:
// models of the program that are minimal models of their reduct.
inline std::vector<uint32_t> answerSets(GroundFixture& p) {
    const size_t k = p.names.size();
    std::vector<uint32_t> bit(groundAtoms.size(), 0);
    for (size_t i = 0; i < k; ++i) bit[p.atom(p.names[i])] = 1u << i;
    auto holds = [&](const GCONJUNCTION& body, uint32_t m, uint32_t reductOf, bool reduct) {
        for (const GLITERAL& l : body.positive())
            if (!(bit[l.atom] & m)) return false;
        for (const GLITERAL& l : body.negative())
            if (bit[l.atom] & (reduct ? reductOf : m)) return false;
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
