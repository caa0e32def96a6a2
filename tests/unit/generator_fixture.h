// Ground programs written as text for the model-generator tests, and a
// generator built over them.
//
//   "a v b :- c, not d."   rules (a fact "a." has no body)
//   ":- a, not b."         constraints
//   ":~ a, not b. [2:1]"   weak constraints, weight (whole units) and level
//   "x :- 1<=#sum{2:a;3:b}<5"   aggregate literals: "#count", "#sum", "#times",
//                          "#min" or "#max" over value:atom elements, each guard
//                          optional ("<=" inclusive, "<" strict), "not" allowed
//
// Atoms keep their plain names, so the fixtures of one test share the ground
// atom of a name (and an aggregate's function); atom("a") is the ground atom
// of a name.
#pragma once

#include <climits>
#include <functional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "generator/modelgenerator.h"
#include "grounding/groundingresult.h"
#include "model/atom.h"
#include "model/ground.h"
#include "model/names.h"

struct GroundFixture {
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
    std::vector<GWEAKCONSTRAINT> weakConstraints;
    std::vector<std::string> names;                   // in order of first use
    std::unordered_map<std::string, uint32_t> known;  // name to ground atom
    int levels = 0;
    // An aggregate literal as written, for the tests' own evaluation.
    struct FixtureAggregate {
        int kind;
        int64_t lower = 0, upper = INT32_MAX;                // admitted values, strict guards moved inwards
        std::vector<std::pair<int32_t, uint32_t>> elements;  // value, ground atom
    };
    std::unordered_map<uint32_t, FixtureAggregate> aggregates;  // by ground aggregate atom

    explicit GroundFixture(const std::string& text) {
        std::istringstream in(text);
        std::string statement;
        while (std::getline(in, statement, '.')) add(statement);
    }

    uint32_t atom(const std::string& name) {
        auto [at, added] = known.try_emplace(name, 0);
        if (added) {
            names.push_back(name);
            at->second = groundAtoms.intern(ATOM(name, nullptr, KIND_IDB));
        }
        return at->second;
    }

    // A generator with --GUS as asked, no bound, no callbacks.
    std::unique_ptr<MODELGENERATOR> generator(bool gus = false, const COST* bound = nullptr,
                                              bool costBoundGiven = false) {
        return std::make_unique<MODELGENERATOR>(settings(gus, bound, costBoundGiven));
    }
    // A generator with --GUS as asked under the given options.
    std::unique_ptr<MODELGENERATOR> generator(const GeneratorOptions& options, bool gus = false) {
        GeneratorSettings s = settings(gus);
        s.options = options;
        return std::make_unique<MODELGENERATOR>(s);
    }
    // The settings of that generator.
    GeneratorSettings settings(bool gus = false, const COST* bound = nullptr, bool costBoundGiven = false) {
        GeneratorSettings s;
        s.rules = &rules;
        s.constraints = &constraints;
        s.weakConstraints = &weakConstraints;
        s.upperBound = bound;
        s.flags = GENERATOR_MODEL_CHECKS | (gus ? GENERATOR_GUS : 0);
        s.hasAggregates = !aggregates.empty();
        s.weakConstraintsMatter = s.hasWeakConstraints = levels > 0;
        s.costBoundGiven = costBoundGiven;
        s.levelCount = levels;
        return s;
    }

  private:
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
    // The ground aggregate atom of "L<=#kind{v:a;w:b}<U", with the bounds the
    // grounder would give it over undecided elements, its function shared.
    uint32_t aggregate(const std::string& text) {
        const size_t hash = text.find('#'), open = text.find('{'), close = text.find('}');
        const std::string before = text.substr(0, hash), after = text.substr(close + 1);
        const std::string keyword = text.substr(hash, open - hash);
        FixtureAggregate d{AGGREGATE_COUNT, 0, INT32_MAX, {}};
        while (keyword != aggregateKeyword(d.kind)) ++d.kind;
        AGGREGATEATOM g;
        g.function = AGGREGATEFUNCTION::create(d.kind);
        g.lowerGuard = TERM::integer(0);
        g.upperGuard = TERM::integer(INT32_MAX);
        if (!before.empty()) {
            g.lowerInclusive = before.find("<=") != std::string::npos;
            g.lowerGuard = TERM::integer(std::stoi(before));
            d.lower = std::stoi(before) + (g.lowerInclusive ? 0 : 1);
        }
        if (!after.empty()) {
            g.upperInclusive = after[1] == '=';
            g.upperGuard = TERM::integer(std::stoi(after.substr(g.upperInclusive ? 2 : 1)));
            d.upper = g.upperGuard.number() - (g.upperInclusive ? 0 : 1);
        }
        for (const std::string& element : split(text.substr(open + 1, close - open - 1), ";")) {
            const size_t colon = element.find(':');
            const int32_t value = std::stoi(element.substr(0, colon));
            d.elements.push_back({value, atom(trim(element.substr(colon + 1)))});
            g.function->ownSet().insert({TERM::integer(value), d.elements.back().second});
        }
        const uint32_t index = internGroundAtom(ATOM(keyword, std::move(g)));
        // The function may be that of an earlier fixture of the test, left
        // as its search ended.
        AGGREGATEFUNCTION& function = groundAtoms.aggregate(index).func();
        function.reset();
        for (const auto& [value, element] : d.elements) function.addPossible(TERM::integer(value));
        function.finish();
        aggregates[index] = d;
        return index;
    }
    uint32_t literalAtom(const std::string& text) {
        return text.find('#') != std::string::npos ? aggregate(text) : atom(text);
    }
    GCONJUNCTION body(const std::string& text) {
        GCONJUNCTION b;
        for (const std::string& literal : split(text, ","))
            if (literal.starts_with("not "))
                b.insertLiteral({literalAtom(trim(literal.substr(4))), true});
            else
                b.insertLiteral({literalAtom(literal), false});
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

// The answer sets in order (at most the first 30, each as bits over p.names)
// and the search counters of one run of a generator over the settings, after
// `configure` (when given) has set the generator's state: two runs that must
// search alike give equal traces.
inline std::string searchTrace(GroundFixture& p, GeneratorSettings settings,
                               const std::function<void(MODELGENERATOR&)>& configure = nullptr,
                               const std::function<void(const MODELGENERATOR&)>& inspect = nullptr) {
    static std::vector<std::string>* seenModels;
    static GroundFixture* seenFixture;
    std::vector<std::string> models;
    seenModels = &models;
    seenFixture = &p;
    settings.modelCallback = [](MODELGENERATOR*, const ATOMSTORE*, const INTERPRETATION* model) {
        std::string m;
        for (const std::string& name : seenFixture->names)
            m += model->isTrue(seenFixture->atom(name)) ? '1' : '0';
        seenModels->push_back(m);
        return seenModels->size() != 30;
    };
    MODELGENERATOR g(settings);
    if (configure) configure(g);
    g.run();
    if (inspect) inspect(g);
    std::ostringstream out;
    for (const std::string& m : models) out << m << "\n";
    for (unsigned count : {g.deepestLevel, g.choicePoints, g.consistentChoicePoints, g.inconsistentChoices,
                           g.lookAheadCount, g.inconsistentLookAheads, g.pruningLookAheads, g.candidateCount,
                           g.modelCheckCount, g.forwardChecks, g.backtrackChecks})
        out << count << " ";
    return out.str();
}

// searchTrace of a program text under the given heuristic criteria and their
// combination kinds, and the options.
inline std::string criteriaSearchTrace(const std::string& text, const std::vector<unsigned>& criteria,
                                       const std::vector<unsigned>& kinds, const GeneratorOptions& options) {
    GroundFixture p(text);
    GeneratorSettings settings = p.settings(true);
    settings.levelCount = p.levels;
    settings.heuristicCriteria = criteria;
    settings.combinationKinds = kinds;
    settings.options = options;
    return searchTrace(p, settings);
}

// The model-check routes (-OMm).
constexpr int ROUTES[] = {0, 1, 5, 9};
