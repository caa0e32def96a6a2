// The model check: removal of supported atoms, check programs and the routes of -OMm.
//
// Basic idea:
//  - The candidate set holds the true and must-be-true atoms (aggregate atoms never). The removal
//    (checkrules.cpp) drops every atom that a rule supports from outside the set; what is left
//    contains every unfounded set. Without head cycles in what is tested, a non-empty remainder already is
//    one.
//  - Otherwise a check program over the remainder is built: its first rule says that some marked
//    or must-be-true atom is in the unfounded set U, and each program rule with a head atom in the
//    set says "if all its true head atoms are in U, one of its positive body atoms in the set is".
//    A model of it is an unfounded set: satisfiable means the candidate fails.
//  - Under a partial interpretation undefined atoms stay out of the set, and every support test
//    treats an undefined body literal as possibly true and an undefined head atom as possibly
//    false, so a set found unfounded stays unfounded in every completion.
#include "checker/modelcheck.h"

#include <algorithm>
#include <chrono>
#include <iostream>

#include "checker/satsolver.h"
#include "model/exit.h"
#include "model/names.h"

double worstModelCheckTime = 0;
double worstInnerCheckTime = 0;
unsigned maxInnerCheckAtoms = 0;

namespace {

// Check kinds: the removal decides alone, or the satisfiability check decides.
enum CheckKind : int { KIND_REMOVAL = 0, KIND_SATISFIABILITY = 2 };

// The solver a satisfiability stage runs on (the checking generator's own), and where a failed
// stage reports: the unfounded set found and the failed flag. Either of the two may be absent.
struct CheckReport {
    ModelChecker* checker = nullptr;
    std::vector<uint8_t>* witness = nullptr;
    bool* failed = nullptr;
    bool* solverRan = nullptr;
};

// A check program: its rules (the first one says that a marked atom is unfounded) and its
// constraints. Every body literal is positive.
struct CheckProgram {
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
};

bool isFalse(const INTERPRETATION& I, uint32_t atom) {
    return I.value[atom] == VALUE_FALSE;
}

// Measures a scope and raises `worst` to its duration when longer.
class WorstTime {
  public:
    explicit WorstTime(double& worst) : worst_(worst), start_(std::chrono::steady_clock::now()) {}
    ~WorstTime() {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        if (seconds > worst_) worst_ = seconds;
    }

  private:
    double& worst_;
    std::chrono::steady_clock::time_point start_;
};

bool inCandidateSet(const INTERPRETATION& I, uint32_t atom) {
    return I.isTrueOrMustBeTrue(atom) && !groundAtoms.isAggregate(atom);
}

// The candidate set over every ground atom.
uint32_t fillCandidateSet(const INTERPRETATION& I, std::vector<uint8_t>& set) {
    uint32_t count = 0;
    set.assign(I.value.size(), 0);
    for (uint32_t a = 0; a < I.value.size(); ++a)
        if (inCandidateSet(I, a)) set[a] = 1, ++count;
    return count;
}

// The ids in `flat` of a component's rules, which lie in the vector `flat` was built from.
std::span<const uint32_t> idsOf(std::span<const GRULE* const> rules, const GRULE* base,
                                std::vector<uint32_t>& ids) {
    ids.clear();
    for (const GRULE* r : rules) ids.push_back((uint32_t)(r - base));
    return ids;
}

// The check program of a set over the classified rules of `flat`, inverted, straight into the
// solver's clauses: its first clause says that a marked or must-be-true atom of the set is
// unfounded, and every rule with a head atom in the set says "if all its true head atoms are
// unfounded, one of its positive body atoms in the set is" (a constraint when it has none;
// constraints follow the rules). The result is the number of rules translated; an empty first
// clause builds nothing.
int buildInverted(CheckRules& flat, const INTERPRETATION& I, const std::vector<uint8_t>& marks,
                  const std::vector<uint8_t>& set, ModelChecker& checker) {
    std::vector<uint32_t>& first = checker.firstAtoms;
    first.clear();
    for (uint32_t a = 0; a < set.size(); ++a)
        if (set[a] && (marks[a] || I.value[a] == VALUE_MUST_BE_TRUE)) first.push_back(a);
    if (first.empty()) return 0;
    SatSolver& solver = checker.solver;
    solver.startClauses(set);
    solver.addClause(first, {}, false);
    // A check rule's body atoms are its clause's positive literals, its head atoms the negative ones.
    struct ClauseSink {
        SatSolver& solver;
        void open(bool noBodyAtom) { solver.openClause(noBodyAtom); }
        void bodyAtom(uint32_t a) { solver.addLiteral(a, true); }
        void headAtom(uint32_t h) { solver.addLiteral(h, false); }
        void close() { solver.closeClause(); }
    } sink{solver};
    return flat.translate(I, set, sink);
}

void failWithWitness(CheckReport report) {
    if (report.failed) *report.failed = true;
}

// The satisfiability check of a set over the classified rules of `flat`; true = passes.
bool decideCheckProgram(CheckRules& flat, const INTERPRETATION& I, const std::vector<uint8_t>& marks,
                        const std::vector<uint8_t>& set, uint32_t count, CheckReport report) {
    if (count == 0) return true;
    ModelChecker& checker = *report.checker;
    const int translated = buildInverted(flat, I, marks, set, checker);
    const std::vector<uint32_t>& first = checker.firstAtoms;
    if (first.empty()) return true;
    if (translated > 0) {
        *report.solverRan = true;
        if (!checker.solver.solveClauses(report.witness)) return true;
        failWithWitness(report);
        return false;
    }
    // Every rule with a head atom in the set is satisfied from elsewhere: any one marked atom
    // is unfounded on its own.
    if (report.witness) {
        report.witness->assign(set.size(), 0);
        (*report.witness)[first[0]] = 1;
    }
    failWithWitness(report);
    return false;
}

bool supportsSet(const GRULE& r, const std::vector<uint8_t>& set, const INTERPRETATION& I, bool& headInSet) {
    headInSet = false;
    bool trueHeadOutside = false;
    for (uint32_t h : r.head) {
        if (set[h])
            headInSet = true;
        else if (I.isTrueOrMustBeTrue(h))
            trueHeadOutside = true;
    }
    if (!headInSet || trueHeadOutside) return false;
    for (const GLITERAL& l : r.body) {
        const bool holds = l.negative ? !I.isTrueOrMustBeTrue(l.atom) : !set[l.atom] && !isFalse(I, l.atom);
        if (!holds) return false;
    }
    return true;
}

// The satisfiability check of one component's set over its classified rules; true = the candidate
// passes.
bool solveComponentCheck(CheckRules& flat, const INTERPRETATION& I, const std::vector<uint8_t>& marks,
                         const std::vector<uint8_t>& set, uint32_t count, CheckKind kind,
                         CheckReport report) {
    if (count > maxInnerCheckAtoms) maxInnerCheckAtoms = count;
    WorstTime timer(worstInnerCheckTime);
    if (kind != KIND_SATISFIABILITY) internalError("model check");
    return decideCheckProgram(flat, I, marks, set, count, report);
}

// -OMm=5: the plain check program of the remainder, split by its own dependency graph.
bool plainFormCheck(CheckRules& flat, const INTERPRETATION& I, const std::vector<uint8_t>& marks,
                    CheckReport report) {
    std::vector<uint8_t> set;
    uint32_t count = fillCandidateSet(I, set);
    flat.classify(flat.allRules(), I, set);
    flat.removeSupported(I, set, count);
    // A check rule with head atoms is a rule of the plain program, one without a constraint.
    struct PlainSink {
        CheckProgram& out;
        std::vector<GLITERAL> body;
        std::vector<uint32_t> head;
        void open(bool) {
            body.clear();
            head.clear();
        }
        void bodyAtom(uint32_t a) { body.push_back({a, false}); }
        void headAtom(uint32_t h) { head.push_back(h); }
        void close() {
            if (head.empty()) {
                GCONSTRAINT constraint;
                constraint.body = GCONJUNCTION(body);
                out.constraints.push_back(std::move(constraint));
            } else {
                out.rules.emplace_back(head, GCONJUNCTION(body));
            }
        }
    };
    CheckProgram plain;
    PlainSink sink{plain, {}, {}};
    const int translated = flat.translate(I, set, sink);
    if (translated == 0) return count == 0;
    const std::vector<GCONSTRAINT> noConstraints;
    const GDG graph(plain.rules, noConstraints, 0);
    if (graph.isHCF()) return false;
    CheckRules plainFlat;
    plainFlat.build(plain.rules);
    std::vector<uint32_t> ids;
    std::vector<uint8_t> componentSet(I.value.size(), 0);
    uint32_t total = 0;
    for (uint32_t c = 0; c < graph.componentCount(); ++c) {
        uint32_t size = 0;
        for (uint32_t a : graph.componentNodes(c)) componentSet[a] = 1, ++size;
        total += size;
        plainFlat.classify(idsOf(graph.componentRules(c).rules, plain.rules.data(), ids), I, componentSet);
        bool passes;
        if (graph.isCyclic(c) && graph.hasHeadEdge(c)) {
            passes =
                solveComponentCheck(plainFlat, I, marks, componentSet, size, KIND_SATISFIABILITY, report);
        } else {
            plainFlat.removeSupported(I, componentSet, size);
            passes = size == 0;
        }
        for (uint32_t a : graph.componentNodes(c)) componentSet[a] = 0;
        if (!passes) return false;
    }
    return total >= count;
}

// The check of the whole program, after the removal to a fixpoint when `removeFirst`.
bool checkProgram(const GDG& graph, CheckRules& flat, const INTERPRETATION& I,
                  const std::vector<uint8_t>& marks, bool removeFirst, CheckKind kind, CheckReport report) {
    std::vector<uint8_t> set;
    uint32_t count = fillCandidateSet(I, set);
    flat.classify(flat.allRules(), I, set);
    if (removeFirst) {
        flat.removeSupported(I, set, count);
        if (count == 0) return true;
        if (graph.isHCF()) return false;
    }
    if (count > maxInnerCheckAtoms) maxInnerCheckAtoms = count;
    WorstTime timer(worstInnerCheckTime);
    if (count == 0) return true;
    if (kind != KIND_SATISFIABILITY) internalError("model check");
    return decideCheckProgram(flat, I, marks, set, count, report);
}

// The check of component c of the graph; `set` is all zeros on entry and on return.
bool checkComponent(const GDG& graph, CheckRules& flat, const GRULE* base, const INTERPRETATION& I,
                    const std::vector<uint8_t>& marks, uint32_t c, CheckKind kind, std::vector<uint8_t>& set,
                    std::vector<uint32_t>& ids, CheckReport report) {
    uint32_t count = 0;
    for (uint32_t a : graph.componentNodes(c))
        if (inCandidateSet(I, a)) set[a] = 1, ++count;
    flat.classify(idsOf(graph.componentRules(c).rules, base, ids), I, set);
    flat.removeSupported(I, set, count);
    bool passes = count == 0;
    if (!passes && graph.isCyclic(c) && graph.hasHeadEdge(c))
        passes = solveComponentCheck(flat, I, marks, set, count, kind, report);
    for (uint32_t a : graph.componentNodes(c)) set[a] = 0;
    return passes;
}

}  // namespace

bool collectUnfoundedSetRules(const std::vector<uint8_t>& set, const INTERPRETATION& I,
                              const std::vector<GRULE>& rules, std::vector<const GRULE*>* list) {
    for (const GRULE& r : rules) {
        bool headInSet;
        if (supportsSet(r, set, I, headInSet)) return false;
        if (headInSet && list) list->push_back(&r);
    }
    return true;
}

bool isStillUnfounded(const std::vector<uint8_t>& set, const INTERPRETATION& I,
                      const std::vector<const GRULE*>& list) {
    bool headInSet;
    for (const GRULE* r : list)
        if (supportsSet(*r, set, I, headInSet)) return false;
    return true;
}

namespace {

bool runRoute(const INTERPRETATION& I, const std::vector<GRULE>& rules, bool knownHCF, const GDG& graph,
              const std::vector<uint8_t>& marks, int route, CheckReport report) {
    CheckRules& flat = report.checker->program;
    if (!flat.isBuiltFor(rules)) flat.build(rules);
    switch (route) {
        case 0:
            return checkProgram(graph, flat, I, marks, true,
                                knownHCF || graph.isHCF() ? KIND_REMOVAL : KIND_SATISFIABILITY, report);
        case 1: {
            std::vector<uint8_t> set(I.value.size(), 0);
            std::vector<uint32_t> ids;
            for (uint32_t c = 0; c < graph.componentCount(); ++c)
                if (!checkComponent(graph, flat, rules.data(), I, marks, c, KIND_SATISFIABILITY, set, ids,
                                    report))
                    return false;
            return true;
        }
        case 5:
            return plainFormCheck(flat, I, marks, report);
        case 9:
            return checkProgram(graph, flat, I, marks, false, KIND_SATISFIABILITY, report);
        default:
            internalError("model check");
    }
}

}  // namespace

uint64_t ModelChecker::keyOf(const CheckInputs& in) {
    // FNV-1a over the words of both arrays.
    uint64_t h = 14695981039346656037ull;
    for (int32_t v : in.I.value) h = (h ^ (uint32_t)v) * 1099511628211ull;
    for (uint8_t m : in.marks) h = (h ^ m) * 1099511628211ull;
    return h;
}

bool ModelChecker::repeatsPassedCheck(const CheckInputs& in, uint64_t key) const {
    if (&in.rules != rules_ || &in.graph != graph_ || in.knownHCF != knownHCF_ || in.route != route_)
        return false;
    for (const PassedCheck& p : passed_)
        if (p.key == key && p.values == in.I.value && p.marks == in.marks) return true;
    return false;
}

void ModelChecker::rememberPassedCheck(const CheckInputs& in, uint64_t key) {
    if (&in.rules != rules_ || &in.graph != graph_ || in.knownHCF != knownHCF_ || in.route != route_) {
        passed_.clear();
        oldest_ = 0;
        rules_ = &in.rules;
        graph_ = &in.graph;
        knownHCF_ = in.knownHCF;
        route_ = in.route;
    }
    const size_t capacity =
        std::max<size_t>(1, std::min(PASSED_CHECKS, PASSED_CELLS / (in.I.value.size() + 1)));
    if (passed_.size() < capacity) {
        passed_.push_back({key, in.I.value, in.marks});
        return;
    }
    PassedCheck& slot = passed_[oldest_];
    oldest_ = (oldest_ + 1) % passed_.size();
    slot.key = key;
    slot.values = in.I.value;
    slot.marks = in.marks;
}

bool isUnfoundedFree(const INTERPRETATION& I, const std::vector<GRULE>& rules, bool knownHCF,
                     const GDG& graph, const std::vector<uint8_t>& marks, int route, ModelChecker& checker,
                     std::vector<uint8_t>* witness, bool* failed) {
    WorstTime timer(worstModelCheckTime);
    if (failed) *failed = false;
    const ModelChecker::CheckInputs inputs{I, rules, knownHCF, graph, marks, route};
    const uint64_t key = ModelChecker::keyOf(inputs);
    if (checker.repeatsPassedCheck(inputs, key)) return true;
    bool solverRan = false;
    const CheckReport report{&checker, witness, failed, &solverRan};
    const bool passes = runRoute(I, rules, knownHCF, graph, marks, route, report);
    // Only a check that reached the solver is worth the copy of its inputs.
    if (passes && solverRan) checker.rememberPassedCheck(inputs, key);
    return passes;
}

void printModelCheckStatistics() {
    std::cerr << "Worst single MC time      : " << worstModelCheckTime << "s\n"
              << "Worst single inner MC time: " << worstInnerCheckTime << "s\n"
              << "Max. atoms for inner MC   : " << maxInnerCheckAtoms << "\n";
}
