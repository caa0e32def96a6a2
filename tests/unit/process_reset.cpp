/*
 * Empties the global tables one by one and sets the counters and flags beside them to their
 * starting values. Names go first and the built-ins and default object are registered anew, then
 * statements, parser state and ground tables follow. A global that is not listed here keeps its
 * value from one test to the next.
 */
#include "process_reset.h"

#include "frontends/diagnosis/diagnosis_input.h"
#include "grounding/derivedatoms.h"
#include "grounding/groundingresult.h"
#include "language/objects.h"
#include "language/parse_error.h"
#include "language/registration.h"
#include "language/statements.h"
#include "language/terms.h"
#include "model/aggregate.h"
#include "model/atomstore.h"
#include "model/ground.h"
#include "model/names.h"
#include "model/rule.h"
#include "model/settings.h"
#include "odbc/directives.h"
#include "rewriting/projection.h"

void resetProcessState() {
    resetProgramTables();
    restoreDefaultSettings();
}

void resetProgramTables() {
    // What refers to names goes first: the objects hold their constants.
    objects.clear();
    currentObject = 0;
    strictRulesSeen = false;
    clearProjectionRegistry();
    projectionUsed = false;
    clearNameTables();
    // Has to follow clearNameTables(), which would wipe the predicates registered here.
    PREDICATES::registerBuiltins();
    registerDefaultObject();

    EDB = ATOMSTORE();
    IDB.clear();
    constraints.clear();
    weakConstraints.clear();
    query.reset();
    importDirectives.clear();
    exportDirectives.clear();
    hypotheses.clear();
    observations.clear();
    readingObservations = false;

    variableTable.clear();
    variableCount = 0;
    namedConstants.clear();
    trueNegatedPredicates.clear();
    largestInteger = -1;
    parseErrorCount = 0;
    lineNumber = 0;
    currentFileName.clear();
    internalParserInvocation = true;
    allRulesGround = allConstraintsGround = allWeakConstraintsGround = true;
    weightForm = 0;

    // Ground atoms are interned under predicate numbers, so they cannot outlive the name tables
    // cleared above.
    groundAtoms = GroundAtomTable();
    groundAtomsFrozen = false;
    groundAtomCount = 0;
    groundAggregateSets = GroundSetTable();
    groundAggregateFunctions = GroundFunctionTable();
    groundRules.clear();
    groundConstraints.clear();
    groundWeakConstraints.clear();
    violatedWeakConstraints.clear();
    derivedAtoms.clear();
    maxLevel = 0;
    groundAggregateCount = 0;
}
