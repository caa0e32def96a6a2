// Ground programs written as text for the model-generator tests, and a
// generator built over them.
//
//   "a v b :- c, not d."   rules (a fact "a." has no body)
//   ":- a, not b."         constraints
//   ":~ a, not b. [2:1]"   weak constraints, weight (whole units) and level
//
// Atom names get a prefix unique to the fixture, so fixtures never share
// ground atoms; atom("a") is the ground atom of a name.
#pragma once

#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "generator/modelgenerator.h"
#include "model/atom.h"
#include "model/ground.h"
#include "model/names.h"

struct GroundFixture {
    std::string prefix;
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
    std::vector<GWEAKCONSTRAINT> weakConstraints;
    std::vector<std::string> names;                   // in order of first use
    std::unordered_map<std::string, uint32_t> known;  // name to ground atom
    int levels = 0;

    explicit GroundFixture(const std::string& text) : prefix(nextPrefix()) {
        std::istringstream in(text);
        std::string statement;
        while (std::getline(in, statement, '.')) add(statement);
    }

    uint32_t atom(const std::string& name) {
        auto [at, added] = known.try_emplace(name, 0);
        if (added) {
            names.push_back(name);
            at->second = groundAtoms.intern(ATOM(prefix + name, nullptr, KIND_IDB));
        }
        return at->second;
    }

    // A generator with --GUS as asked, no bound, no callbacks.
    std::unique_ptr<MODELGENERATOR> generator(bool gus = false, const COST* bound = nullptr,
                                              bool costBoundGiven = false) {
        int n = 0;
        return std::make_unique<MODELGENERATOR>(rules, constraints, weakConstraints, nullptr, nullptr,
                                                nullptr, &n, bound, 2 | (gus ? 4 : 0), nullptr, nullptr,
                                                false, nullptr, levels > 0, levels > 0, false, costBoundGiven,
                                                levels, 0, std::vector<unsigned>{}, std::vector<unsigned>{});
    }

  private:
    static std::string nextPrefix() {
        static int fixtures = 0;
        return "g" + std::to_string(fixtures++) + "_";
    }
    static std::string trim(std::string s) {
        size_t a = s.find_first_not_of(" \n\t"), b = s.find_last_not_of(" \n\t");
        return a == std::string::npos ? "" : s.substr(a, b - a + 1);
    }
    static std::vector<std::string> split(const std::string& text, const std::string& separator) {
        std::vector<std::string> parts;
        size_t from = 0;
        while (true) {
            size_t at = text.find(separator, from);
            std::string part =
                trim(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
            if (!part.empty()) parts.push_back(part);
            if (at == std::string::npos) return parts;
            from = at + separator.size();
        }
    }
    GCONJUNCTION body(const std::string& text) {
        GCONJUNCTION b;
        for (const std::string& literal : split(text, ","))
            if (literal.starts_with("not "))
                b.insertLiteral({atom(trim(literal.substr(4))), true});
            else
                b.insertLiteral({atom(literal), false});
        return b;
    }
    void add(std::string statement) {
        statement = trim(statement);
        if (statement.empty()) return;
        if (statement.starts_with("[")) {  // the weight of the weak constraint before it
            GWEAKCONSTRAINT& w = weakConstraints.back();
            size_t colon = statement.find(':'), close = statement.find(']');
            w.weight = TERM::integer(std::stoi(statement.substr(1, colon - 1)) * 1000);
            int level = std::stoi(statement.substr(colon + 1, close - colon - 1));
            w.level = TERM::integer(level);
            levels = std::max(levels, level);
            statement = trim(statement.substr(close + 1));
            if (statement.empty()) return;
        }
        if (statement.starts_with(":~")) {
            weakConstraints.emplace_back();
            weakConstraints.back().body = body(statement.substr(2));
            return;
        }
        if (statement.starts_with(":-")) {
            constraints.push_back({body(statement.substr(2))});
            return;
        }
        size_t arrow = statement.find(":-");
        std::vector<uint32_t> head;
        for (const std::string& h : split(statement.substr(0, arrow), " v ")) head.push_back(atom(h));
        GRULE rule(head, arrow == std::string::npos
                             ? std::nullopt
                             : std::optional<GCONJUNCTION>(body(statement.substr(arrow + 2))));
        rule.outsideNonHCF = 1;
        rules.push_back(std::move(rule));
    }
};
