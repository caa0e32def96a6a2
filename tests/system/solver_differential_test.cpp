// Differential test of the whole solver: seeded random non-ground programs
// (facts, normal and disjunctive rules, head cycles, constraints, weak
// constraints with levels, true negation, aggregates of every kind, ground and
// non-ground brave and cautious queries) are solved by the quarn binary under
// an option set drawn for each program from those below, and every run must
// give the answer sets, optimum and verdicts of the brute-force reference
// (reference_solver.h). A failing program is shrunk before it is printed.
//
// Program i of a seed depends on nothing else, so a range of programs can be
// rerun alone: QUARN_DIFFERENTIAL_SEED, QUARN_DIFFERENTIAL_FIRST and
// QUARN_DIFFERENTIAL_PROGRAMS choose them, QUARN_DIFFERENTIAL_ALL_OPTIONS runs
// each under every option set (scripts/differential.sh runs many that way).
// The test runs 600 programs in the release build and 60 under the
// sanitizers, where each run of the binary costs far more.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "binary_run.h"
#include "reference_solver.h"
#include "sanitizer_rounds.h"

namespace {

unsigned environmentNumber(const char* name, unsigned fallback) {
    const char* value = std::getenv(name);
    return value && *value ? (unsigned)std::strtoul(value, nullptr, 10) : fallback;
}

// The predicates by layer: facts e/1, f/2 (over a, b, c) and n/1 (over 1..3);
// guessed and derived p/1, q/1, -p/1, r/2, s, t and the integers w/1 (with
// their complement nw/1); above them h/1, g, k, whose rules may hold
// aggregates over the layers below, and over o/1, which has no atom.
struct Predicate {
    const char* name;
    int arity;
};
const Predicate edb[] = {{"e", 1}, {"f", 2}, {"n", 1}};
const Predicate middle[] = {{"p", 1}, {"q", 1}, {"-p", 1}, {"r", 2}, {"s", 0}, {"t", 0}};
const Predicate top[] = {{"h", 1}, {"g", 0}, {"k", 0}};

enum Mode { NORMAL, BRAVE_GROUND, CAUTIOUS_GROUND, BRAVE_OPEN, CAUTIOUS_OPEN };

struct Case {
    RefProgram program;
    Mode mode = NORMAL;
    std::vector<RefLiteral> query;
    std::string text;  // the program and its query as the binary reads them
};

std::string caseText(const Case& c) {
    std::string text = c.program.text();
    if (c.mode != NORMAL) {
        std::string q;
        for (const RefLiteral& l : c.query) q += (q.empty() ? "" : ", ") + l.text();
        text += q + "?\n";
    }
    return text;
}

class CaseGenerator {
  public:
    explicit CaseGenerator(unsigned seed) : rng(seed) {}

    Case make() {
        Case c;
        const int roll = pick(10);
        c.mode = roll < 5 ? NORMAL : (Mode)(1 + (roll - 5) % 4);
        RefProgram& p = c.program;
        for (const char* x : {"a", "b", "c"})
            if (pick(4) != 0) p.rules.push_back(fact({"e", {x}}));
        for (int i = 0, n = pick(4); i < n; ++i) p.rules.push_back(fact({"f", {constant(), constant()}}));
        for (const char* x : {"1", "2", "3"})
            if (pick(3) != 0) p.rules.push_back(fact({"n", {x}}));
        if (pick(3) == 0) p.rules.push_back(fact(atomOf(middle[pick(4)], {})));
        if (pick(2) == 0) {
            // The integers w are guessed, by disjunction or by an even loop.
            if (pick(2) == 0) {
                p.rules.push_back(rule({{"w", {"X"}}, {"nw", {"X"}}}, {positive({"n", {"X"}})}));
            } else {
                p.rules.push_back(rule({{"w", {"X"}}}, {positive({"n", {"X"}}), negative({"nw", {"X"}})}));
                p.rules.push_back(rule({{"nw", {"X"}}}, {positive({"n", {"X"}}), negative({"w", {"X"}})}));
            }
        }
        if (pick(3) == 0) {
            // A head cycle: p and q guessed by disjunction and each deriving the other.
            p.rules.push_back(rule({{"p", {"X"}}, {"q", {"X"}}}, {positive({"e", {"X"}})}));
            p.rules.push_back(rule({{"p", {"X"}}}, {positive({"q", {"X"}}), positive({"e", {"X"}})}));
            p.rules.push_back(rule({{"q", {"X"}}}, {positive({"p", {"X"}})}));
        } else if (pick(3) == 0) {
            // Saturation: s makes every p and q true, and follows from both
            // holding for one constant; a model with s is not minimal.
            p.rules.push_back(rule({{"p", {"X"}}, {"q", {"X"}}}, {positive({"e", {"X"}})}));
            p.rules.push_back(rule({{"p", {"X"}}}, {positive({"s", {}}), positive({"e", {"X"}})}));
            p.rules.push_back(rule({{"q", {"X"}}}, {positive({"s", {}}), positive({"e", {"X"}})}));
            p.rules.push_back(rule({{"s", {}}}, {positive({"p", {"X"}}), positive({"q", {"X"}})}));
        }
        for (int i = 0, n = 2 + pick(5); i < n; ++i) p.rules.push_back(randomRule(false));
        for (int i = 0, n = pick(4); i < n; ++i) p.rules.push_back(randomRule(true));
        // A ground head over a lone aggregate, whose truth the head then shows.
        if (pick(2) == 0) p.rules.push_back(rule({atomOf(top[pick(3)], {})}, {aggregate({})}));
        for (int i = 0, n = pick(3); i < n; ++i) {
            RefRule r = randomRule(pick(2) == 0);
            r.head.clear();
            r.kind = RefRule::CONSTRAINT;
            p.rules.push_back(r);
        }
        if (c.mode == NORMAL)
            for (int i = 0, n = pick(3); i < n; ++i) {
                RefRule r = randomRule(pick(2) == 0);
                r.head.clear();
                r.kind = RefRule::WEAK;
                r.weight = 1 + pick(3);
                r.level = 1 + pick(2);
                p.rules.push_back(r);
            }
        c.query = c.mode == BRAVE_GROUND || c.mode == CAUTIOUS_GROUND ? groundQuery() : openQuery();
        c.text = caseText(c);
        return c;
    }

  private:
    std::mt19937 rng;
    int pick(int n) { return (int)(rng() % (unsigned)n); }
    std::string constant() { return std::string(1, (char)('a' + pick(3))); }

    static RefRule fact(RefAtom a) { return rule({std::move(a)}, {}); }
    static RefRule rule(std::vector<RefAtom> head, std::vector<RefLiteral> body) {
        RefRule r;
        r.head = std::move(head);
        r.body = std::move(body);
        return r;
    }
    static RefLiteral positive(RefAtom a) {
        RefLiteral l;
        l.atom = std::move(a);
        return l;
    }
    static RefLiteral negative(RefAtom a) {
        RefLiteral l = positive(std::move(a));
        l.negative = true;
        return l;
    }
    // An atom of the predicate whose arguments are the given variables or,
    // now and then and always without variables, constants.
    RefAtom atomOf(const Predicate& p, const std::vector<std::string>& variables) {
        RefAtom a{p.name, {}};
        for (int i = 0; i < p.arity; ++i)
            a.args.push_back(variables.empty() || pick(5) == 0
                                 ? constant()
                                 : variables[(size_t)pick((int)variables.size())]);
        return a;
    }

    // A safe rule: positive atoms bind X and Y first; negative literals,
    // "!=", aggregates (upper layer only) and the head use what they bound.
    RefRule randomRule(bool upper) {
        std::vector<Predicate> below(std::begin(edb), std::end(edb));
        below.insert(below.end(), std::begin(middle), std::end(middle));
        below.push_back({"w", 1});
        std::vector<Predicate> layer = below;
        if (upper) layer.insert(layer.end(), std::begin(top), std::end(top));
        RefRule r;
        std::set<std::string> bound;
        for (int i = 0, n = 1 + pick(2); i < n; ++i) {
            const Predicate& pr = layer[(size_t)pick((int)layer.size())];
            RefAtom a = atomOf(pr, {"X", "Y"});
            for (const std::string& t : a.args)
                if (reference::isVariable(t)) bound.insert(t);
            r.body.push_back(positive(a));
        }
        const std::vector<std::string> vars(bound.begin(), bound.end());
        for (int i = 0, n = pick(3); i < n; ++i)
            r.body.push_back(negative(atomOf(layer[(size_t)pick((int)layer.size())], vars)));
        if (vars.size() == 2 && pick(4) == 0) {
            RefLiteral l;
            l.kind = RefLiteral::NOT_EQUAL;
            l.left = vars[0];
            l.right = vars[1];
            r.body.push_back(l);
        }
        if (upper && pick(2) == 0) r.body.push_back(aggregate(vars));
        const Predicate* heads = upper ? top : middle;
        const int headCount = upper ? 3 : 6;
        r.head.push_back(atomOf(heads[pick(headCount)], vars));
        if (pick(4) == 0) {
            RefAtom other = atomOf(heads[pick(headCount)], vars);
            if (other.text() != r.head[0].text()) r.head.push_back(other);
        }
        return r;
    }

    // An aggregate over the lower layers, in the aggregated variables Z (and
    // W), possibly joined with a variable of the rule's body.
    RefLiteral aggregate(const std::vector<std::string>& vars) {
        static const char* const kinds[] = {"#count", "#sum", "#times", "#min", "#max"};
        static const int guardRange[] = {5, 8, 9, 5, 5};
        const int kind = pick(5);
        RefAggregate a;
        a.kind = kinds[kind];
        a.variables = {"Z"};
        if (kind == 0) {
            switch (pick(4)) {
                case 0:
                    a.conjunction = {positive({"p", {"Z"}}), negative({"q", {"Z"}})};
                    break;
                case 1:
                    a.variables = {"Z", "W"};
                    a.conjunction = {positive({"r", {"Z", "W"}})};
                    break;
                case 2:
                    if (!vars.empty()) {
                        a.conjunction = {positive({"r", {"Z", vars[(size_t)pick((int)vars.size())]}})};
                        break;
                    }
                    [[fallthrough]];
                default:
                    a.conjunction = {positive({pick(2) ? "e" : "-p", {"Z"}})};
            }
        } else {
            a.conjunction = {positive({"w", {"Z"}})};
            if (pick(3) == 0) a.conjunction.push_back(negative({"p", {"a"}}));
        }
        // Now and then over o, which has no atom at all: grounding finds no
        // element and must decide the aggregate as the search decides one
        // whose elements all turned false. #min and #max, whose value then
        // lies outside every guard range, get it more often, and negated.
        const bool extreme = kind == 3 || kind == 4;
        const bool empty = pick(extreme ? 2 : 6) == 0;
        if (empty) {
            a.variables = {"Z"};
            a.conjunction = {positive({"o", {"Z"}})};
        }
        const int range = guardRange[kind];
        if (pick(3) != 0) a.lower = RefGuard{pick(range), pick(2) == 0};
        if (!a.lower || pick(2) == 0) a.upper = RefGuard{pick(range), pick(2) == 0};
        if (a.upper && a.upper->value == 0) a.upper->strict = false;  // "< 0" is refused
        RefLiteral l;
        l.kind = RefLiteral::AGGREGATE;
        l.negative = pick(empty && extreme ? 2 : 4) == 0;
        l.aggregate.push_back(std::move(a));
        return l;
    }

    std::vector<RefLiteral> groundQuery() {
        std::vector<RefLiteral> q;
        for (int i = 0, n = 1 + pick(2); i < n; ++i) {
            const Predicate& pr = pick(3) == 0 ? top[pick(3)] : middle[pick(6)];
            RefLiteral l = positive(atomOf(pr, {}));
            l.negative = pick(3) == 0;
            if (q.empty() || q[0].atom.text() != l.atom.text()) q.push_back(l);
        }
        // Quarn keeps and prints positive literals first.
        std::stable_sort(q.begin(), q.end(),
                         [](const RefLiteral& a, const RefLiteral& b) { return a.negative < b.negative; });
        return q;
    }

    // A query whose variables X and Y are numbered in the order they first
    // appear, so that its answers list them in that order.
    std::vector<RefLiteral> openQuery() {
        switch (pick(4)) {
            case 0:
                return {positive({"p", {"X"}})};
            case 1:
                return {positive({"r", {"X", "Y"}})};
            case 2:
                return {positive({"h", {"X"}}), negative({"q", {"X"}})};
            default:
                return {positive({"r", {"X", "Y"}}), negative({"-p", {"Y"}})};
        }
    }
};

// The atoms of "{a, p(a,b)}" (text from the brace on); nothing without braces.
std::optional<std::set<std::string>> parseSet(const std::string& text) {
    const size_t open = text.find('{'), close = text.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    std::set<std::string> atoms;
    std::string atom;
    int depth = 0;
    for (size_t i = open + 1; i < close; ++i) {
        const char ch = text[i];
        depth += ch == '(' ? 1 : ch == ')' ? -1 : 0;
        if (ch == ',' && depth == 0) {
            atoms.insert(atom);
            atom.clear();
        } else if (ch != ' ') {
            atom += ch;
        }
    }
    if (!atom.empty()) atoms.insert(atom);
    return atoms;
}

// "<[2:1],[0:2]>" as a cost without its levels of weight 0.
RefCost parseCost(const std::string& line) {
    RefCost cost;
    for (size_t at = line.find('['); at != std::string::npos; at = line.find('[', at + 1)) {
        int weight = 0, level = 0;
        if (std::sscanf(line.c_str() + at, "[%d:%d]", &weight, &level) == 2 && weight != 0)
            cost[level] = weight;
    }
    return cost;
}

std::string describe(const std::vector<RefAnswerSet>& sets) {
    std::string t;
    for (const RefAnswerSet& s : sets) {
        t += "{";
        for (const std::string& a : s.atoms) t += a + " ";
        t += "} cost";
        for (auto [l, w] : s.cost) t += " " + std::to_string(w) + "@" + std::to_string(l);
        t += "\n";
    }
    return t;
}

bool satisfies(const std::set<std::string>& set, const std::vector<RefLiteral>& query,
               const reference::SUBSTITUTION& s) {
    for (const RefLiteral& l : query)
        if (set.count(reference::substitute(s, l.atom).text()) == (size_t)l.negative) return false;
    return true;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// What the reference expects the binary to print for the case, compared
// against its output; an empty string when they agree.
std::string disagreement(const Case& c, const std::vector<RefAnswerSet>& sets, const BinaryRun& run) {
    const std::vector<std::string> out = lines(run.out);
    std::string query;
    for (const RefLiteral& l : c.query) query += (query.empty() ? "" : ", ") + l.text();
    if (c.mode == NORMAL) {
        bool weak = false;
        for (const RefRule& r : c.program.rules) weak |= r.kind == RefRule::WEAK;
        std::vector<RefAnswerSet> expected;
        for (const RefAnswerSet& s : sets) {
            if (!expected.empty() && weak && cheaper(expected[0].cost, s.cost)) continue;
            if (!expected.empty() && weak && cheaper(s.cost, expected[0].cost)) expected.clear();
            expected.push_back(s);
        }
        std::set<std::set<std::string>> want, got;
        for (const RefAnswerSet& s : expected) want.insert(s.atoms);
        for (size_t i = 0; i < out.size(); ++i) {
            const std::string prefix = weak ? "Best model: {" : "{";
            if (out[i].rfind(prefix, 0) != 0) return "unexpected line: " + out[i];
            auto set = parseSet(out[i]);
            if (!got.insert(*set).second) return "answer set printed twice: " + out[i];
            if (!weak) continue;
            if (++i == out.size() || out[i].rfind("Cost ([Weight:Level]): <", 0) != 0) return "no cost line";
            if (parseCost(out[i]) != expected[0].cost) return "wrong cost: " + out[i];
        }
        return want == got ? "" : "answer sets differ";
    }
    if (c.mode == BRAVE_GROUND || c.mode == CAUTIOUS_GROUND) {
        const bool brave = c.mode == BRAVE_GROUND;
        // Brave: a witness satisfies the query; cautious: a counter-example does not.
        bool decided = false;
        for (const RefAnswerSet& s : sets) decided |= satisfies(s.atoms, c.query, {}) == brave;
        const std::string verdict = brave ? " is bravely " : " is cautiously ";
        if (out.size() != 1) return "not one line";
        if (!decided) return out[0] == query + verdict + (brave ? "false." : "true.") ? "" : "wrong verdict";
        const std::string head = query + verdict + (brave ? "true" : "false") + ", evidenced by {";
        if (out[0].rfind(head, 0) != 0) return "wrong verdict";
        const auto set = parseSet(out[0]);
        for (const RefAnswerSet& s : sets)
            if (s.atoms == *set)
                return satisfies(s.atoms, c.query, {}) == brave ? "" : "evidence does not decide";
        return "evidence is no answer set";
    }
    // Open queries: the answers are the substitutions of X (and Y) that hold
    // in some (brave) or every (cautious) answer set.
    if (sets.empty())
        return out.size() == 1 && out[0] == "No stable model found." ? "" : "expected no stable model";
    std::set<std::string> universe;
    for (const RefAnswerSet& s : sets)
        for (const std::string& a : s.atoms) {
            const size_t open = a.find('(');
            if (open == std::string::npos) continue;
            std::string arg;
            for (char ch : a.substr(open + 1)) {
                if (ch == ',' || ch == ')')
                    universe.insert(arg), arg.clear();
                else
                    arg += ch;
            }
        }
    const bool twoVariables = c.query[0].atom.args.size() == 2;
    std::set<std::string> want;
    reference::SUBSTITUTION s;
    for (const std::string& x : universe)
        for (const std::string& y : universe) {
            if (!twoVariables && y != *universe.begin()) continue;
            s["X"] = x;
            s["Y"] = y;
            bool some = false, every = true;
            for (const RefAnswerSet& a : sets) {
                const bool holds = satisfies(a.atoms, c.query, s);
                some |= holds;
                every &= holds;
            }
            if (c.mode == BRAVE_OPEN ? some : every) want.insert(twoVariables ? x + ", " + y : x);
        }
    const std::set<std::string> got(out.begin(), out.end());
    return got == want && got.size() == out.size() ? "" : "answers differ";
}

struct OptionSet {
    const char* name;
    const char* arguments;
};

const OptionSet optionSets[] = {
    {"Default", ""},
    {"NoHeuristics", "-OH-"},
    {"NoUnfoundedSets", "--noGUS"},
    {"ModelCheck1", "-OMm=1"},
    {"ModelCheck5", "-OMm=5"},
    {"ModelCheck9", "-OMm=9"},
    {"NoProjection", "-ORp-"},
    {"Subsumption", "-OS"},
    {"WrittenOrder", "-OGo0"},
    {"OrderOne", "-OGo1"},
    {"NoHeuristicsNoUnfoundedSets", "-OH- --noGUS"},
    {"SubsumptionNoProjectionOrderOne", "-OS -ORp- -OGo1"},
    {"ModelCheck9NoUnfoundedSetsWrittenOrder", "-OMm=9 --noGUS -OGo0"},
};

// One run of the binary on a case, judged against the reference.
struct Trial {
    BinaryRun run;
    bool gaveUp = false;  // -OGo0 found no order it could compensate
    std::string problem;  // empty when the run agrees with the reference
};

std::string modeArgument(Mode mode) {
    return mode == CAUTIOUS_GROUND || mode == CAUTIOUS_OPEN ? "-cautious" : mode == NORMAL ? "" : "-brave";
}

Trial attempt(const Case& c, const std::vector<RefAnswerSet>& sets, const std::string& arguments,
              const std::string& directory) {
    std::ofstream(directory + "/p.dl") << c.text;
    Trial t;
    t.run = runQuarnOn(directory, modeArgument(c.mode) + " " + arguments);
    t.gaveUp = t.run.status == 0 && t.run.out.empty() &&
               t.run.err.find("Could not compensate due to -OGo0 - giving up.") != std::string::npos;
    if (t.gaveUp) return t;
    t.problem =
        t.run.status != 0 ? "exit status " + std::to_string(t.run.status) : disagreement(c, sets, t.run);
    return t;
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Basic idea: a failing case is made smaller one step at a time, each step
// kept only when the binary still fails the same way on the smaller case
// (a disagreement again, or the same exit status and first error line, so
// that a step that breaks the program, such as an unsafe rule, is undone).
// Rules are dropped first, then the body literals of those that remain, and
// again until no single step keeps the failure.
Case shrink(Case c, Trial& failing, const std::string& arguments, const std::string& directory) {
    auto stillFails = [&](Case& candidate) {
        candidate.text = caseText(candidate);
        const auto sets = referenceAnswerSets(candidate.program);
        if (!sets) return false;
        Trial t = attempt(candidate, *sets, arguments, directory);
        if (t.gaveUp || t.problem.empty() || t.run.status != failing.run.status) return false;
        if (t.run.status != 0 && firstLine(t.run.err) != firstLine(failing.run.err)) return false;
        failing = std::move(t);
        return true;
    };
    std::vector<RefRule>& rules = c.program.rules;
    for (bool smaller = true; smaller;) {
        smaller = false;
        for (size_t r = rules.size(); r-- > 0;) {
            Case candidate = c;
            candidate.program.rules.erase(candidate.program.rules.begin() + (long)r);
            if (stillFails(candidate)) c = std::move(candidate), smaller = true;
        }
        for (size_t r = 0; r < rules.size(); ++r)
            for (size_t l = rules[r].body.size(); l-- > 0;) {
                Case candidate = c;
                std::vector<RefLiteral>& body = candidate.program.rules[r].body;
                body.erase(body.begin() + (long)l);
                if (stillFails(candidate)) c = std::move(candidate), smaller = true;
            }
    }
    return c;
}

// Each program runs under one option set drawn for it, or under every one of
// them when QUARN_DIFFERENTIAL_ALL_OPTIONS is set (scripts/differential.sh).
// A failing program is shrunk before it is shown.
TEST(SolverDifferential, AgreesWithTheReference) {
    const unsigned seed = environmentNumber("QUARN_DIFFERENTIAL_SEED", 1);
    const unsigned first = environmentNumber("QUARN_DIFFERENTIAL_FIRST", 0);
    const unsigned programs =
        environmentNumber("QUARN_DIFFERENTIAL_PROGRAMS", (unsigned)roundsInThisBuild(600, 10));
    const bool allOptions = environmentNumber("QUARN_DIFFERENTIAL_ALL_OPTIONS", 0) != 0;
    char pattern[] = "/tmp/quarn-differential-XXXXXX";
    const char* directory = mkdtemp(pattern);
    ASSERT_NE(directory, nullptr);
    int failures = 0, compared = 0;
    for (unsigned i = first; i < first + programs && failures < 5; ++i) {
        CaseGenerator generator(seed * 1000003u + i);
        Case c = generator.make();
        auto sets = referenceAnswerSets(c.program);
        for (int retry = 0; !sets && retry < 20; ++retry) {
            c = generator.make();
            sets = referenceAnswerSets(c.program);
        }
        if (!sets) continue;
        std::vector<const OptionSet*> chosen;
        if (allOptions)
            for (const OptionSet& o : optionSets) chosen.push_back(&o);
        else
            chosen.push_back(&optionSets[std::minstd_rand(seed * 1000003u + i)() % std::size(optionSets)]);
        for (const OptionSet* options : chosen) {
            Trial t = attempt(c, *sets, options->arguments, directory);
            if (t.gaveUp) continue;
            ++compared;
            if (t.problem.empty()) continue;
            ++failures;
            const Case small = shrink(c, t, options->arguments, directory);
            ADD_FAILURE() << "seed " << seed << " program " << i << " (" << modeArgument(c.mode) << " "
                          << options->arguments << "): " << t.problem << "\n--- program, shrunk from "
                          << c.program.rules.size() << " to " << small.program.rules.size() << " rules\n"
                          << small.text << "--- quarn\n"
                          << t.run.out << t.run.err << "--- reference\n"
                          << describe(*referenceAnswerSets(small.program));
        }
    }
    std::filesystem::remove_all(directory);
    EXPECT_GT(compared, 0);
}

}  // namespace
