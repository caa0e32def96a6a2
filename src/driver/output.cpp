/*
 * Prints answer sets and settles brave and cautious queries from the answer sets passed to the
 * callbacks. A ground query is decided by the first answer set its callback receives, which sets
 * witnessFound. A non-ground query folds each answer set into answerAccumulator, and its rows
 * appear only when printFinalVerdict runs, so that call must follow the last callback. A callback
 * returns false when it needs no further answer set. Printed answers and query rows both end in
 * runExportsOnce, so whichever comes first triggers the database exports.
 */
#include "driver/output.h"

#include <iostream>

#include "driver/options.h"
#include "driver/query.h"
#include "model/answer_flushing.h"
#include "model/atomwriter.h"
#include "model/exit.h"
#include "model/ground.h"
#include "odbc/export.h"

bool objectsPresent = false;
bool witnessFound = false;
std::unique_ptr<INTERPRETATION> answerAccumulator;
// The database exports have not run yet.
static bool exportPending = true;

namespace {

// What an answer shows under the -filter and -pfilter settings.
AtomSelection answerSelection() {
    return {filter, pfilter, objectsPresent};
}

void printQueryLiterals(std::ostream& out) {
    bool first = true;
    for (const LITERAL& literal : *query) {
        if (!first) out << ", ";
        first = false;
        out << literal;
    }
}

// The answer of a ground query decided by an answer set (brave: a witness,
// cautious: a counter-example).
bool reportWitness(MODELGENERATOR* generator, const ATOMSTORE* derivedTrue, const INTERPRETATION* model,
                   const char* verdict, bool blankLine) {
    AnswerOutput answer;
    printQueryLiterals(std::cout);
    std::cout << verdict;
    printModel(std::cout, derivedTrue, model);
    std::cout << "\n";
    if (blankLine && !silent) std::cout << "\n";
    // Keeps printFinalVerdict silent, since the verdict is already out.
    witnessFound = true;
    // The generator is null when the program was decided without a search.
    if (generator) generator->notePrinted();
    return false;
}

// Holds one value per ground atom, indexed by atom number, so groundAtoms must already have its
// final size. A union starts all false and grows; an intersection starts all true and shrinks.
void createAccumulator(int32_t value) {
    answerAccumulator = std::make_unique<INTERPRETATION>(groundAtoms.size(), 0);
    answerAccumulator->value.assign(groundAtoms.size(), value);
}

// The database exports run once, with the first answer that is printed; a
// failure is reported there and makes the run end with status 1.
void runExportsOnce(const ExportSources& sources) {
    if (!exportPending) return;
    // Cleared before the export runs, so a failed export is not tried again with the next answer.
    exportPending = false;
    std::cout.flush();
    if (!odbcExportAll(sources)) deferredFailure = true;
}

// The answers of a non-ground query: the "#query" atoms derived true, then
// those true in the accumulator, in ground-atom order.
std::vector<std::vector<TERM>> queryAnswerRows(const ATOMSTORE& derivedTrue,
                                               const INTERPRETATION* accumulator) {
    std::vector<std::vector<TERM>> rows;
    uint32_t queryPredicate = PREDICATES::add("#query", 0, KIND_UNCHECKED).first;
    for (const ATOM& atom : derivedTrue.predicateRange(queryPredicate)) rows.push_back(atom.arguments);
    if (!accumulator) return rows;
    // Without an accumulator only the derived rows count. Aggregate atoms are ruled out before the
    // predicate is looked up.
    for (uint32_t a = 0; a < groundAtoms.size() && a < accumulator->value.size(); ++a)
        if (!groundAtoms.isAggregate(a) && groundAtoms.predicate(a) == queryPredicate &&
            accumulator->isTrue(a)) {
            std::span<const TERM> arguments = groundAtoms.arguments(a);
            rows.emplace_back(arguments.begin(), arguments.end());
        }
    return rows;
}

void printArguments(std::ostream& out, std::span<const TERM> arguments) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i) out << ", ";
        out << arguments[i];
    }
    out << "\n";
}

}  // namespace

void printAnswerAtoms(std::ostream& out, const ATOMSTORE* facts, const ATOMSTORE* derivedTrue,
                      const INTERPRETATION* model, bool numberGroundAtoms) {
    out << "{";
    const AtomSelection selection = answerSelection();
    // One writer serves all three sources, so what it remembers of earlier atoms carries over from
    // one to the next. A null source is skipped.
    AtomWriter writer(out, selection, false);
    if (facts) writer.writeStore(*facts);
    if (derivedTrue) writer.writeStore(*derivedTrue);
    if (model)
        for (uint32_t a = 0; a < model->value.size(); ++a)
            if (model->isTrue(a)) writer.writeGround(a, numberGroundAtoms);
    out << "}";
}

void printModel(std::ostream& out, const ATOMSTORE* derivedTrue, const INTERPRETATION* model) {
    printAnswerAtoms(out, printFacts ? &EDB : nullptr, derivedTrue, model, false);
    // The exports get the same sources as the printed answer, and run before the caller ends the
    // line.
    runExportsOnce({model, printFacts ? &EDB : nullptr, derivedTrue, nullptr, objectsPresent});
}

void printCostLine(std::ostream& out, const COST& cost) {
    out << "Cost ([Weight:Level]): <";
    if (cost.count() == 0) out << "0";
    for (unsigned l = 1; l <= cost.count(); ++l) {
        if (l > 1) out << ",";
        // Level l is stored at index l - 1, in thousandths: words 1500 and 0 print as
        // "<[1.500:1],[0:2]>".
        out << "[";
        printThousandths(out, cost.words[l - 1]) << ":" << l << "]";
    }
    out << ">\n";
}

bool onModel(MODELGENERATOR* generator, const ATOMSTORE* derivedTrue, const INTERPRETATION* model) {
    AnswerOutput answer;
    if (!silent && generator && generator->modelsPrinted > 0) std::cout << "\n";
    bool weighted = generator && (generator->weakConstraintsMatter || generator->hasWeakConstraints);
    if (weighted) {
        // With a cost bound given, even a known optimum is not headed "Best model"; it gets the
        // tracing heading or none.
        if (generator->optimumKnown && !generator->costBoundGiven)
            std::cout << "Best model: ";
        else if (generator->wctrace)
            std::cout << "Current model [maybe not optimal]: ";
    }
    printModel(std::cout, derivedTrue, model);
    std::cout << "\n";
    // While the optimum is still open, the short circuit skips notePrinted, so such a model is not
    // counted here and the search goes on.
    const bool goOn = !(generator && generator->optimumKnown) || generator->notePrinted();
    if (weighted && model) printCostLine(std::cout, model->cost);
    return goOn;
}

bool onModelBrave(MODELGENERATOR* generator, const ATOMSTORE* derivedTrue, const INTERPRETATION* model) {
    if (queryGround)
        return reportWitness(generator, derivedTrue, model, " is bravely true, evidenced by ", true);
    // Created even without a generator, because printFinalVerdict reads a missing accumulator as
    // no answer set at all.
    if (!answerAccumulator) createAccumulator(VALUE_FALSE);
    // Atoms are only ever switched to true: if 1 and 3 hold in one answer set and 3 and 4 in the
    // next, 1, 3 and 4 remain.
    if (generator && model)
        for (uint32_t a = 0; a < model->value.size(); ++a)
            if (model->isTrue(a)) answerAccumulator->value[a] = VALUE_TRUE_BY_CHOICE;
    return true;
}

bool onModelCautious(MODELGENERATOR* generator, const ATOMSTORE* derivedTrue, const INTERPRETATION* model) {
    if (queryGround)
        return reportWitness(generator, derivedTrue, model, " is cautiously false, evidenced by ", false);
    // Here the single answer set is derivedTrue, whose rows queryAnswerRows lists anyway. Starting
    // from all true would wrongly add ground atoms that are not derived.
    if (!generator) {
        if (!answerAccumulator) createAccumulator(VALUE_FALSE);
        return true;
    }
    if (!answerAccumulator) createAccumulator(VALUE_TRUE_BY_CHOICE);
    if (groundAtoms.size() == 0) return false;
    long queryPredicate = PREDICATES::find("#query");
    bool answerLeft = false;
    for (uint32_t a = 0; a < groundAtoms.size(); ++a) {
        // Other atoms keep their initial true value, which does no harm because queryAnswerRows
        // reads only "#query" atoms. A negative result of find matches no atom.
        if (groundAtoms.isAggregate(a) || (long)groundAtoms.predicate(a) != queryPredicate) continue;
        if (!model->isTrue(a))
            answerAccumulator->value[a] = VALUE_FALSE;
        else if (answerAccumulator->isTrue(a))
            answerLeft = true;
    }
    // Once no candidate is left, later answer sets cannot bring one back. With query atoms 4 and
    // 7, an answer set holding only 7 drops 4 and returns true; a next one holding only 4 drops 7
    // and returns false.
    return answerLeft;
}

void printQueryAnswers(std::ostream& out, const ATOMSTORE& derivedTrue, const INTERPRETATION* accumulator) {
    std::vector<std::vector<TERM>> rows = queryAnswerRows(derivedTrue, accumulator);
    for (const std::vector<TERM>& row : rows) printArguments(out, row);
    // "#exportQueryResult" writes these rows; "#export" the facts and the
    // atoms true in every answer set.
    runExportsOnce({nullptr, printFacts ? &EDB : nullptr, &derivedTrue, &rows, objectsPresent});
}

void printFinalVerdict(const ATOMSTORE& derivedTrue) {
    if (witnessFound || !query) return;
    // No witness means that no answer set made the brave query true or the cautious one false; a
    // cautious query therefore also counts as true when there are no answer sets.
    if (queryGround) {
        printQueryLiterals(std::cout);
        std::cout << (frontEndState == FRONTEND_BRAVE ? " is bravely false." : " is cautiously true.")
                  << "\n";
    } else if (answerAccumulator) {
        printQueryAnswers(std::cout, derivedTrue, answerAccumulator.get());
    } else {
        std::cout << "No stable model found.\n";
    }
}
