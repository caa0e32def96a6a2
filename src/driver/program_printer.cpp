#include "driver/program_printer.h"

#include <iostream>

#include "driver/options.h"
#include "model/atomstore.h"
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
