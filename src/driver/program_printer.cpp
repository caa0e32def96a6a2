#include "driver/program_printer.h"

#include <iostream>

#include "driver/options.h"
#include "grounding/groundingresult.h"
#include "model/atomstore.h"
#include "model/ground.h"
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
    printList(groundRules);
    printGroundConstraints();
    printGWeakConstraints(std::cout, groundWeakConstraints, "\n");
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
