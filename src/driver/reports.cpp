/*
 * Estimates how large the program and its grounding are, and writes the statistics and timing
 * reports to standard error. The grounding estimates raise the number of values to the count of
 * argument places or distinct variables, and add up the powers. printStatistics reads the global
 * program and ground containers, so its figures describe what they hold at the moment of the call.
 * printTimings combines the global timers with those of the generator when there is one. In both
 * reports a statsLevel of 2 or more selects the longer form.
 */
#include "driver/reports.h"

#include <iostream>
#include <set>

#include "driver/options.h"
#include "frontends/planning/plan_checks.h"
#include "model/timer.h"

// Multiplies step by step in 32 bits, so 65536 squared comes out as 0. An exponent of 0 gives 1
// even for n = 0, which makes a ground statement or a predicate without arguments count once.
static uint32_t power(uint32_t n, size_t exponent) {
    uint32_t result = 1;
    while (exponent--) result *= n;
    return result;
}

uint32_t herbrandBaseSize(int kind, uint32_t n) {
    uint32_t size = 0;
    // Starts after the built-in predicates, whose numbers come first. With n = 3, two predicates
    // of the wanted kind with arities 2 and 0 contribute 9 + 1 = 10.
    for (unsigned p = BUILTIN_COUNT; p < PREDICATES::count(); ++p)
        if (PREDICATES::kind(p) == kind) size += power(n, PREDICATES::arity(p));
    return size;
}

// Distinct variables among the arguments; aggregate atoms are left out.
static void collectVariables(const ATOM& atom, std::set<int32_t>& variables) {
    if (atom.isAggregate()) return;
    for (TERM t : atom.arguments)
        if (t.isVariable()) variables.insert(t.value);
}

// Head and body feed the same set, so a variable they share counts once: "p(X) :- q(X,Y)." over 10
// values gives 10 * 10 = 100. This counts substitutions, not the instances that grounding really
// produces.
uint32_t rulesGroundingSize(const std::vector<RULE>& rules, uint32_t n) {
    uint32_t size = 0;
    for (const RULE& rule : rules) {
        std::set<int32_t> variables;
        for (const ATOM& atom : rule.head) collectVariables(atom, variables);
        // The body is optional and may only be dereferenced after this test; a fact-like rule is
        // measured by its head alone.
        if (rule.body)
            for (const LITERAL& literal : *rule.body) collectVariables(literal.atom, variables);
        size += power(n, variables.size());
    }
    return size;
}

// Works as for rules but without a head; a constraint with no variables adds 1, and an empty list
// gives 0.
uint32_t constraintsGroundingSize(const std::vector<CONSTRAINT>& constraints, uint32_t n) {
    uint32_t size = 0;
    for (const CONSTRAINT& constraint : constraints) {
        std::set<int32_t> variables;
        for (const LITERAL& literal : constraint.body) collectVariables(literal.atom, variables);
        size += power(n, variables.size());
    }
    return size;
}

// Body literals, and for aggregate literals the elements of their sets.
static uint32_t bodySize(const GCONJUNCTION& body) {
    // An aggregate literal counts once here and again through its set elements: one plain literal
    // and one aggregate over 3 elements make 2 + 3 = 5.
    uint32_t size = (uint32_t)body.size();
    for (const GLITERAL& literal : body)
        if (groundAtoms.isAggregate(literal.atom))
            size += (uint32_t)groundAtoms.aggregate(literal.atom).func().set().size();
    return size;
}

// A rule with 2 head atoms and 3 plain body literals adds 5. The body of a rule is measured only
// when hasBody is set.
uint32_t structuralSize(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints,
                        const std::vector<GWEAKCONSTRAINT>& weak) {
    uint32_t size = 0;
    for (const GRULE& rule : rules)
        size += (uint32_t)rule.head.size() + (rule.hasBody ? bodySize(rule.body) : 0);
    for (const GCONSTRAINT& constraint : constraints) size += bodySize(constraint.body);
    for (const GWEAKCONSTRAINT& w : weak) size += (uint32_t)w.body.size();
    return size;
}

void printStatistics(const ProgramGroundness& ground) {
    std::ostream& err = std::cerr;
    err << "\n\nOptions: "
        << "  ORb = " << ORb << "  ORp = " << ORp << "  ORdr = " << ORdr << "  OMS = " << OMS
        << "  OS = " << OS << "  OGp = " << OGp << "  OGo = " << OGo << "  OGs = " << OGs << "  OH = " << OH
        << "  OPf = " << OPf << "\n\n";
    // Taken before the branch because the structural size below includes the facts in both forms
    // of the report.
    uint32_t facts = (uint32_t)EDB.size();
    if (statsLevel < 2) {
        err << "\nResidual Instantiation\n"
            << " Rules                    : " << groundRules.size() << "\n"
            << " Constraints              : " << groundConstraints.size() << "\n"
            << " Weak Constraints         : " << groundWeakConstraints.size() << "\n";
    } else {
        // Symbolic constants and integers together form the value set; this sum is the n passed to
        // the estimates below, so they all refer to the same universe.
        uint32_t universe = CONSTANTS::count() + INTEGERS::count();
        err << "\nPredicates                : " << PREDICATES::count() << "\n"
            << "|Herbrand Base|           : "
            << herbrandBaseSize(KIND_EDB, universe) + herbrandBaseSize(KIND_IDB, universe) << "\n"
            << "|Residual Herbrand Univ.| : " << universe << "\n"
            << "|Residual Herbrand Base|  : " << groundAtomCount << "\n"
            << "Facts (EDB)               : " << facts << "\n"
            << "Rules (IDB)               : " << IDB.size() << "\n"
            << " are ground?              : " << (ground.rules ? "yes" : "no") << "\n"
            << " full grounding           : " << rulesGroundingSize(IDB, universe) << "\n"
            << " actual grounding         : " << groundRules.size() << "\n"
            << "Constraints               : " << constraints.size() << "\n"
            << " are ground?              : " << (ground.constraints ? "yes" : "no") << "\n"
            << " full grounding           : " << constraintsGroundingSize(constraints, universe) << "\n"
            << " actual grounding         : " << groundConstraints.size() << "\n"
            << "Weak Constraints          : " << weakConstraints.size() << "\n"
            << " (actual) grounding       : " << groundWeakConstraints.size() << "\n";
    }
    // structuralSize sees only ground rules, constraints and weak constraints, so the facts are
    // added here, each counting as 1.
    err << "Structural Size           : "
        << (uint32_t)(structuralSize(groundRules, groundConstraints, groundWeakConstraints) + facts) << "\n";
}

static void printTimer(const char* label, const TIMER& timer) {
    std::cerr << label << timer << "\n";
}

// The sum of a generator timer and the total time up to the answering, or
// "n/a" when no answer set was accepted.
static void printAnswerTime(const char* label, const MODELGENERATOR* generator, const TIMER* part) {
    std::cerr << label;
    // Without a generator the total time stands alone, and `part` is not read; callers pass null
    // for it in that case.
    if (!generator) {
        std::cerr << timers[TIMER_TOTAL];
    } else if (generator->modelsComputed == 0) {
        std::cerr << "n/a";
    } else {
        // Adds into a copy, because the global total is printed again for the next line and must
        // not grow.
        TIMER sum = timers[TIMER_TOTAL];
        sum.add(part->seconds, part->microseconds);
        std::cerr << sum;
    }
    std::cerr << "\n";
}

// Must also work when grounding alone settled the program and `generator` is null. The global
// timers are printed either way, while the generator's own statistics appear only if it exists.
void printTimings(const MODELGENERATOR* generator) {
    MODELGENERATOR empty(GENERATOR_MODEL_CHECKS, generatorOptions());
    if (generator) generator->printStatistics(std::cerr);
    // The timer's address is formed only after the null test, and printAnswerTime checks the
    // generator again before using it.
    printAnswerTime("Time for first answer set : ", generator,
                    generator ? &generator->firstAnswerTimer : nullptr);
    std::cerr << " (including instantiation)\n";
    printAnswerTime("Time for all answer sets  : ", generator,
                    generator ? &generator->generatorTimer : nullptr);
    std::cerr << " (including instantiation)\n";
    if (statsLevel >= 2) {
        printTimer("Parsing                   : ", timers[TIMER_PARSING]);
        printTimer("Rewriting-Basic           : ", timers[TIMER_REWRITING_BASIC]);
        printTimer("Rewriting-Projection      : ", timers[TIMER_REWRITING_PROJECTION]);
        printTimer("SubsumptionChecking       : ", timers[TIMER_SUBSUMPTION]);
    }
    printTimer("Instantiation time        : ", timers[TIMER_INSTANTIATION]);
    if (statsLevel >= 2) {
        printTimer(" Depgraph                 : ", timers[TIMER_DEPGRAPH]);
        printTimer(" Postprocessing           : ", timers[TIMER_POSTPROCESSING]);
        printTimer(" Constraints              : ", timers[TIMER_CONSTRAINTS]);
        // The plan check counters appear only in the long form, and only when this front end runs
        // with the secure bit set in planningMode.
        if (frontEndState == FRONTEND_PLAN_Q && (planningMode & PLANNING_SECURE))
            std::cerr << "Plan sec.checks/cache hits: " << planSecurityChecks << "/" << planCacheHits << "\n";
    }
    (generator ? *generator : empty).printTimings(std::cerr);
    std::cerr << "\n(Timers are informational only and must not be used for benchmarks.  See\n"
              << "the benchmark scripts under bench/ in the Quarn sources for further information.)\n";
}
