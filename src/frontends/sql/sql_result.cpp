/*
 * Prints the relation named by printedResultName once a suitable answer set is reported.
 * onModelSql decides whether to print and whether the search goes on, and printSqlResult gathers
 * the rows.
 */
#include "frontends/sql/sql_result.h"

#include <iostream>
#include <sstream>

#include "frontends/sql/translation.h"
#include "model/ground.h"

namespace {

void printRow(const ATOM& row) {
    for (const TERM& value : row.arguments) {
        std::ostringstream text;
        text << value;
        std::cout << text.str() << "\t";
        // "abc" gets two tabs and "abcdefgh" one; an integer gets two at any length.
        if (value.type == TERM_INTEGER || text.str().size() <= 7) std::cout << "\t";
    }
    std::cout << "\n" << std::flush;
}

}  // namespace

void printSqlResult(const ATOMSTORE& trueAtoms, const INTERPRETATION* model) {
    long result = PREDICATES::find(printedResultName);
    if (printedResultName.empty() || result < 0) return;
    const ATOMSTORE::Range stored = trueAtoms.predicateRange((uint32_t)result);
    // Collecting both sources in one set puts the rows in order and prints an atom found in both
    // only once.
    ATOMSTORE::Set rows(stored.begin(), stored.end());
    if (model)
        for (uint32_t a = 0; a < model->value.size(); ++a)
            if (model->isTrue(a) && !groundAtoms.isAggregate(a) &&
                groundAtoms.predicate(a) == (uint32_t)result)
                rows.insert(groundAtoms.atom(a));
    for (const ATOM& row : rows) printRow(row);
}

bool onModelSql(MODELGENERATOR* generator, const ATOMSTORE* derivedTrue, const INTERPRETATION* model) {
    // Returning true lets the search continue until the optimum is known.
    if (generator && !generator->optimumKnown) return true;
    printSqlResult(*derivedTrue, model);
    if (generator) generator->notePrinted();
    return false;
}
