#include "driver/program_printer.h"

#include <climits>
#include <iostream>
#include <string>
#include <vector>

#include "driver/options.h"
#include "grounding/groundingresult.h"
#include "model/atomstore.h"
#include "model/ground.h"
#include "model/names.h"
#include "model/rule.h"

// One item per line; an empty list is one empty line.
template <class Item>
static void printList(const std::vector<Item>& items) {
    for (const Item& item : items) std::cout << item << "\n";
    if (items.empty()) std::cout << "\n";
}

void printProgramBeforeGrounding(unsigned printSwitches) {
    if (printSwitches & PRINT_EDB) {
        std::cout << "{";
        EDB.forEach([](const ATOM& fact) { std::cout << fact << " "; });
        std::cout << "}\n";
    }
    if (printSwitches & PRINT_IDB) printList(IDB);
    if (printSwitches & PRINT_CONSTRAINTS) printList(constraints);
    if (printSwitches & PRINT_WCONSTRAINTS) printList(weakConstraints);
}

static void printGroundConstraints() {
    for (const GCONSTRAINT& c : groundConstraints) std::cout << c << "\n";
    if (groundConstraints.empty()) std::cout << "\n";
}

static void printGroundWeakConstraints() {
    printGWeakConstraints(std::cout, groundWeakConstraints, "\n");
    std::cout << "\n";
}

void printProgramAfterGrounding(unsigned printSwitches) {
    if (printSwitches & PRINT_GIDB) printList(groundRules);
    if (printSwitches & PRINT_GCONSTRAINTS) printGroundConstraints();
    if (printSwitches & PRINT_GWCONSTRAINTS) printGroundWeakConstraints();
    if (printSwitches & PRINT_INTERPRET) {
        std::cout << "< {";
        derivedAtoms.trueAtoms.forEach([](const ATOM& a) { std::cout << a << " "; });
        std::cout << "} , {";
        derivedAtoms.undefinedAtoms.forEach([](const ATOM& a) { std::cout << a << " "; });
        std::cout << "} >\n";
    }
}

namespace {

// Ground aggregates in a form the rule language reads back.
//
// Basic idea: each aggregate function of the ground program (an entry of
// groundAggregateFunctions) gets a predicate of its own, elements<N>/2, whose
// atoms are its elements: the rule elements<N>(V,I) :- A. for element I of
// value V on atom A, and facts for what the true elements contributed, which
// grounding folded into the bounds instead of the set (one fact per true
// element of a #count; for the other kinds one of their sum, product, maximum
// or minimum). Every element is a tuple of its own, so
// #kind{V,I : elements<N>(V,I)} takes the value the ground aggregate takes.
// A predicate of its own per function keeps the program stratified wherever
// the original was. The guards stay; the missing upper guard, the largest
// integer, is left out as no input may write it.
class ReadableAggregates {
  public:
    // Names the functions of the aggregate atoms in the ground program, in
    // order of first use, with names that no predicate has.
    ReadableAggregates() {
        auto collect = [&](const GCONJUNCTION& body) {
            for (const GLITERAL& l : body.literals())
                if (groundAtoms.isAggregate(l.atom)) name(groundAtoms.aggregate(l.atom).sharedFunction);
        };
        for (const GRULE& r : groundRules)
            if (r.hasBody) collect(r.body);
        for (const GCONSTRAINT& c : groundConstraints) collect(c.body);
        for (const GWEAKCONSTRAINT& w : groundWeakConstraints) collect(w.body);
    }

    std::ostream& writeAtom(std::ostream& out, uint32_t atom) const {
        if (!groundAtoms.isAggregate(atom)) return printGAtom(out, atom);
        const AGGREGATEATOM& a = groundAtoms.aggregate(atom);
        const std::string& elements = names_[(size_t)a.sharedFunction];
        out << a.lowerGuard << (a.lowerInclusive ? " <= " : " < ") << a.func().keyword()
            << "{V,I : " << elements << "(V,I)}";
        if (!a.upperInclusive || a.upperGuard.number() != INT_MAX)
            out << (a.upperInclusive ? " <= " : " < ") << a.upperGuard;
        return out;
    }

    // The rules and facts of the element predicates, one per line.
    void writeElements(std::ostream& out) const {
        for (uint32_t f : used_) {
            const AGGREGATEFUNCTION& function = groundAggregateFunctions[f];
            const std::string& elements = names_[f];
            const GroundSet& set = function.set();
            for (size_t i = 0; i < set.size(); ++i) {
                out << elements << '(' << set[i].value << ',' << i << ") :- ";
                printGAtom(out, set[i].atom) << ".\n";
            }
            size_t next = set.size();
            auto fact = [&](int64_t value) { out << elements << '(' << value << ',' << next++ << ").\n"; };
            switch (function.kind) {
                case AGGREGATE_COUNT:
                    for (int32_t i = 0; i < function.lower; ++i) fact(0);
                    break;
                case AGGREGATE_SUM:
                    if (function.lower != 0) fact(function.lower);
                    break;
                case AGGREGATE_TIMES:
                    if (const int32_t product = static_cast<const TIMESFUNCTION&>(function).product;
                        product != 1)
                        fact(product);
                    break;
                case AGGREGATE_MAX:
                    if (function.getMaxTrue() != INT_MIN) fact(function.getMaxTrue());
                    break;
                case AGGREGATE_MIN:
                    if (function.getMinTrue() != INT_MAX) fact(function.getMinTrue());
                    break;
                default:
                    break;
            }
        }
    }

    bool empty() const { return used_.empty(); }

  private:
    std::vector<std::string> names_;  // by function index; empty when unused
    std::vector<uint32_t> used_;
    unsigned nextName_ = 0;

    void name(int32_t function) {
        if (names_.size() <= (size_t)function) names_.resize((size_t)function + 1);
        std::string& name = names_[(size_t)function];
        if (!name.empty()) return;
        do name = "elements" + std::to_string(nextName_++);
        while (PREDICATES::find(name) >= 0);
        used_.push_back((uint32_t)function);
    }
};

}  // namespace

void printInstantiation() {
    if (printFacts) {
        std::cout << "% EDB facts:\n";
        EDB.forEach([](const ATOM& fact) { std::cout << fact << ".\n"; });
    }
    if (!derivedAtoms.trueAtoms.empty()) {
        std::cout << "% Facts derived to be true in every answer set:\n";
        derivedAtoms.trueAtoms.forEach([](const ATOM& a) { std::cout << a << ".\n"; });
    }
    if (!groundRules.empty() || !groundConstraints.empty() || !groundWeakConstraints.empty() ||
        !violatedWeakConstraints.empty())
        std::cout << "% Residual ground instantiation of the program:\n";
    const ReadableAggregates aggregates;
    const GAtomWriter writeAtom = [&](std::ostream& out, uint32_t atom) -> std::ostream& {
        return aggregates.writeAtom(out, atom);
    };
    for (const GRULE& rule : groundRules) printGRule(std::cout, rule, writeAtom) << "\n";
    aggregates.writeElements(std::cout);
    if (groundRules.empty() && aggregates.empty()) std::cout << "\n";
    for (const GCONSTRAINT& c : groundConstraints) printGConstraint(std::cout, c, writeAtom) << "\n";
    if (groundConstraints.empty()) std::cout << "\n";
    printGWeakConstraints(std::cout, groundWeakConstraints, "\n", writeAtom);
    // Weak constraints the facts already violate have an empty ground body; a
    // negated atom that no program defines reads back to the same cost.
    for (size_t i = 0; i < violatedWeakConstraints.size(); ++i) {
        if (i || !groundWeakConstraints.empty()) std::cout << "\n";
        const GWEAKCONSTRAINT& w = violatedWeakConstraints[i];
        std::cout << ":~ not a_Constant_Never_Occurring_In_Regular_Programs. [";
        printThousandths(std::cout, w.weight.number()) << ':' << w.level.number() << ']';
    }
    std::cout << "\n";
    if (satlike)
        for (uint32_t i = 0; i < groundAtomCount; ++i) {
            std::cout << i << "\t";
            groundAtoms.print(std::cout, i) << "\n";
        }
}
