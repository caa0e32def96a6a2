#include "driver/pipeline.h"

#include <cstdio>
#include <iostream>
#include <new>
#include <set>
#include <stdexcept>
#include <string>

#include "driver/options.h"
#include "driver/output.h"
#include "driver/program_printer.h"
#include "driver/query.h"
#include "driver/reading.h"
#include "driver/reports.h"
#include "frontends/diagnosis/diagnosis_output.h"
#include "frontends/diagnosis/diagnosis_translation.h"
#include "frontends/planning/plan_checks.h"
#include "frontends/planning/plan_output.h"
#include "frontends/planning/translation.h"
#include "frontends/sql/sql_result.h"
#include "generator/modelgenerator.h"
#include "grounding/groundingresult.h"
#include "grounding/instantiator.h"
#include "grounding/propositional.h"
#include "language/objects.h"
#include "model/answer_flushing.h"
#include "model/depgraph.h"
#include "model/exit.h"
#include "model/names.h"
#include "odbc/directives.h"
#include "odbc/import.h"
#include "rewriting/basic.h"
#include "rewriting/objects.h"
#include "rewriting/projection.h"
#include "rewriting/subsumption.h"

namespace {

// Internal predicates take the first free name "pred<N>" after projection,
// so that printed programs do not show the rewritings' own names.
void renameInternalPredicates() {
    static unsigned counter = 0;
    unsigned count = PREDICATES::count();
    for (unsigned p = 0; p < count; ++p) {
        if (!PREDICATES::isInternal(p) || PREDICATES::kind(p) == KIND_AGGREGATE ||
            PREDICATES::name(p) == "#query")
            continue;
        std::string name;
        do name = "pred" + std::to_string(counter++);
        while (PREDICATES::find(name) >= 0);
        PREDICATES::rename(p, name);
    }
}

// Sets up the reasoning mode: a front end translates its input here.
MODELCALLBACK modelCallbackFor(FrontEndState state) {
    switch (state) {
        case FRONTEND_NORMAL:
            return onModel;
        case FRONTEND_BRAVE:
            return onModelBrave;
        case FRONTEND_CAUTIOUS:
            return onModelCautious;
        case FRONTEND_ABDUCTIVE:
        case FRONTEND_REITER:
            rewriteDiagnosis(IDB, constraints, weakConstraints, hypotheses, observations);
            return onModelDiagnosis;
        case FRONTEND_SQL:
            return onModelSql;
        case FRONTEND_PLAN_C:
        case FRONTEND_PLAN_Q:
            return onModelPlanning;
    }
    internalError("modelCallbackFor");
}

// Cost per level of the weak constraints the facts already violate; the run
// ends without output when a bounded level exceeds its -costbound.
COST initialCostWithin(const RunSettings& run) {
    COST cost(maxLevel);
    for (const GWEAKCONSTRAINT& w : violatedWeakConstraints) {
        cost.add((unsigned)w.level.number(), (uint32_t)w.weight.number());
        for (unsigned l = 1; l <= maxLevel && l <= run.costBounds.size(); ++l) {
            unsigned bound = run.costBounds[l - 1];
            if (bound != NO_COST_BOUND && cost.words[l - 1] > bound * 1000u) terminate(1);
        }
    }
    return cost;
}

bool groundBodyHolds(const GCONJUNCTION& body) {
    for (const GLITERAL& literal : body)
        if (derivedAtoms.trueAtoms.contains(groundAtoms.atom(literal.atom)) == literal.negative) return false;
    return true;
}

// A program without ground rules: every atom not derived true is false, so
// the single answer set is known and so is its cost.
[[noreturn]] void answerDecidedProgram(MODELCALLBACK callback, COST cost) {
    for (const GCONSTRAINT& c : groundConstraints)
        if (c.body.positive().empty()) terminate(0);
    timers[TIMER_TOTAL].stop();
    if (frontEndState == FRONTEND_NORMAL) {
        AnswerOutput answer;
        bool weighted = !weakConstraints.empty();
        bool violated = !violatedWeakConstraints.empty();
        for (const GWEAKCONSTRAINT& w : groundWeakConstraints)
            if (groundBodyHolds(w.body)) {
                cost.add((unsigned)w.level.number(), (uint32_t)w.weight.number());
                violated = true;
            }
        if (weighted) std::cout << "Best model: ";
        printModel(std::cout, &derivedAtoms.trueAtoms, nullptr);
        std::cout << "\n";
        // Without a violated weak constraint the cost line shows no levels.
        if (weighted) printCostLine(std::cout, violated ? cost : COST());
    } else {
        callback(nullptr, &derivedAtoms.trueAtoms, nullptr);
    }
    if (statsLevel) printTimings(nullptr);
    terminate(0);
}

// The program graph over the rules (ordering pass, predicates as nodes) lives
// only while the instantiator grounds the program.
bool groundWithInstantiator(bool printing, bool* error) {
    timers[TIMER_DEPGRAPH].start();
    ProgramGraph graph(IDB, {}, DepGraphBase::ORDERING_PASS | DepGraphBase::NAMES_ONLY);
    timers[TIMER_DEPGRAPH].stop();
    INSTANTIATOR instantiator(graph, printing);
    return instantiator.instantiate(error);
}

void printVerdict() {
    printFinalVerdict(derivedAtoms.trueAtoms);
}

// Whether the program is head-cycle-free, asked of the small program graph
// only when the ground program is much larger; otherwise the model generator
// finds out on its own ground graph.
bool knownHeadCycleFree() {
    if (groundRules.size() <= 3 * IDB.size()) return false;
    static const std::vector<CONSTRAINT> noConstraints;
    return ProgramGraph(IDB, noConstraints, DepGraphBase::NAMES_ONLY).isHCF();
}

// Per level the -costbound value in thousandths; unbounded levels hold all ones.
COST costUpperBound(const RunSettings& run) {
    COST bound(maxLevel);
    for (unsigned l = 1; l <= maxLevel; ++l) {
        unsigned value = l <= run.costBounds.size() ? run.costBounds[l - 1] : NO_COST_BOUND;
        bound.words[l - 1] = value == NO_COST_BOUND ? UINT32_MAX : value * 1000u;
    }
    return bound;
}

// Runs the model generator over the ground program. When the search ends
// without meeting the cost that initial propagation forces, its best answer
// set is optimal: with -n=1 it is printed alone, otherwise a second search
// bounded by the optimum lists every optimal answer set.
[[noreturn]] void generateModels(const RunSettings& run, MODELCALLBACK callback,
                                 MODELCALLBACK candidateFilter, const COST& initialCost, bool headCycleFree,
                                 bool usesAggregates) {
    fillDefaultHeuristics();
    timers[TIMER_TOTAL].stop();
    const COST bound = costUpperBound(run);
    GeneratorSettings settings;
    settings.rules = &groundRules;
    settings.constraints = &groundConstraints;
    settings.weakConstraints = &groundWeakConstraints;
    settings.edbFacts = &EDB;
    settings.derivedAtoms = &derivedAtoms.trueAtoms;
    settings.modelsToCompute = run.modelLimit;
    settings.upperBound = &bound;
    settings.initialCost = &initialCost;
    settings.flags = (headCycleFree ? GENERATOR_KNOWN_HCF : 0) |
                     (run.modelChecksOff ? 0 : GENERATOR_MODEL_CHECKS) | (GUS ? GENERATOR_GUS : 0);
    settings.modelCallback = callback;
    settings.candidateFilter = candidateFilter;
    settings.hasAggregates = usesAggregates;
    settings.weakConstraintsMatter = !groundWeakConstraints.empty() || !violatedWeakConstraints.empty();
    settings.hasWeakConstraints = !weakConstraints.empty();
    settings.wctrace = wctrace;
    settings.costBoundGiven = costboundGiven;
    settings.levelCount = (int)maxLevel;
    settings.aggregateFunctionCount = (int)groundAggregateCount;
    settings.heuristicCriteria = heuristic;
    settings.combinationKinds = combineheuristic;
    settings.options = generatorOptions();
    MODELGENERATOR generator(settings);
    if (run.detOnly) {
        INTERPRETATION consequences;
        const bool consistent = generator.computeDeterministicConsequences(consequences);
        {
            AnswerOutput answer;
            if (consistent) {
                printAnswerAtoms(std::cout, printFacts ? &EDB : nullptr, &derivedAtoms.trueAtoms,
                                 &consequences, satlike);
                std::cout << "\n";
            } else {
                std::cout << "Inconsistency!\n";
            }
        }
        if (statsLevel) printTimings(&generator);
        terminate(0);
    }
    generator.runToOptimum(run.modelLimit == 1);
    if (statsLevel) printTimings(&generator);
    terminate(0);
}

int runQuarn(int argc, char** argv) {
    RunSettings run;
    WalkResult walk = walkCommandLine(argc, argv, run);
    if (!walk.proceed) return walk.returnCode;
    finalVerdictPrinter = printVerdict;
    timers[TIMER_TOTAL].start();
    timers[TIMER_PARSING].start();
    PREDICATES::registerBuiltins();
    registerDefaultObject();
    readInputs(run);

    MODELCALLBACK callback = modelCallbackFor(frontEndState);
    const bool planning = frontEndState == FRONTEND_PLAN_C || frontEndState == FRONTEND_PLAN_Q;
    if (planning) translatePlanningProgram();
    std::set<unsigned> constrainedComplements;
    addTrueNegationConstraints(constrainedComplements);
    if (!processQuery()) terminate(1);
    // Imported rows are facts of the default object: the object rewriting
    // gives them their object argument as it does to the facts written there.
    if (!importDirectives.empty()) {
        if (!odbcImportAll()) terminate(1);
        addTrueNegationConstraints(constrainedComplements);
    }
    if (objectsPresent && !rewriteObjects(objects)) terminate(1);
    timers[TIMER_PARSING].stop();

    const ProgramGroundness ground = programGroundness();
    timers[TIMER_REWRITING_BASIC].start();
    // The aggregates report is for the model generator's construction.
    BasicRewritingReport rewriting = rewriteBasic(IDB, constraints, weakConstraints);
    bool usesBuiltins = rewriting.usesBuiltins;
    timers[TIMER_REWRITING_BASIC].stop();
    if (rewriting.alwaysViolated) {
        if (run.instantiateOnly) printAlwaysViolatedProgram();
        terminate(0);
    }
    if (ORp) {
        timers[TIMER_REWRITING_PROJECTION].start();
        if (!ground.rules) projectRules();
        if (!ground.constraints) projectConstraints();
        renameInternalPredicates();
        timers[TIMER_REWRITING_PROJECTION].stop();
    }
    if (OS) {
        timers[TIMER_SUBSUMPTION].start();
        bool checked = checkSubsumption(IDB);
        timers[TIMER_SUBSUMPTION].stop();
        if (!checked) terminate(1);
    }
    if (OMS && !checkMagicSetsQuery()) terminate(1);
    printProgramBeforeGrounding(run.printSwitches);

    timers[TIMER_INSTANTIATION].start();
    bool consistent;
    bool groundingError = false;
    if (OGp && ground.rules && ground.constraints && ground.weakConstraints && !usesBuiltins)
        consistent =
            groundPropositionalProgram(IDB, constraints, weakConstraints, EDB, groundRules, groundConstraints,
                                       groundWeakConstraints, violatedWeakConstraints, run.instantiateOnly);
    else
        consistent = groundWithInstantiator(run.instantiateOnly, &groundingError);
    timers[TIMER_INSTANTIATION].stop();
    printProgramAfterGrounding(run.printSwitches);

    COST initialCost = initialCostWithin(run);
    groundAtoms.freeze();
    if (statsLevel) printStatistics(ground);
    if (run.depgraphOnly) {
        printDependencyGraphs(IDB, constraints, groundRules, groundConstraints);
        std::cout.flush();
        std::exit(0);
    }
    if (run.instantiateOnly) printInstantiation();
    if (run.instantiateOnly || !consistent) {
        timers[TIMER_TOTAL].stop();
        if (statsLevel) printTimings(nullptr);
        terminate(groundingError ? 1 : 0);
    }
    if (planning) preparePlanChecks();
    const bool headCycleFree = knownHeadCycleFree();
    if (groundRules.empty()) answerDecidedProgram(callback, initialCost);
    generateModels(run, callback, planning ? securePlanFilter : nullptr, initialCost, headCycleFree,
                   rewriting.usesAggregates);
}

}  // namespace

int quarnMain(int argc, char** argv) {
    bufferAnswers();
    std::set_new_handler(outOfMemory);
    try {
        return runQuarn(argc, argv);
    } catch (const std::bad_alloc&) {
        outOfMemory();
    } catch (const std::length_error&) {
        outOfMemory();
    }
}
