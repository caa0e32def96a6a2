// The search statistics and the generator's timing lines of -stats.
#include <iomanip>

#include "checker/modelcheck.h"
#include "generator/modelgenerator.h"

void MODELGENERATOR::printStatistics(std::ostream& out) const {
    out << "Maximum recursion level   : ";
    // The flag is set when either initialize() or computeWellFounded() fails. It is tested first
    // because run() then skips the search, which could leave deepestLevel at 0 as well.
    if (wellFoundedInconsistent) {
        out << "n/a (inconsistency in well-founded computation)\n";
    } else if (deepestLevel == 0) {
        out << "n/a (initial partial model check failed)\n";
    } else {
        // The top activation of search() has level 1 before any choice is made, so the number of
        // nested choices is one less: deepestLevel 4 prints 3.
        out << deepestLevel - 1 << "\n";
        if (options.statsLevel >= 2) {
            unsigned consistent = 0;
            // levelReached[i] counts the activations entered after i choices; index 0, the top
            // one, is skipped. Since branch() calls search() only after a conflict-free
            // propagation, the sum is the number of consistent branches: counts 1, 2, 3 give 5.
            for (unsigned i = 1; i < deepestLevel; ++i) {
                unsigned count = i < levelReached.size() ? levelReached[i] : 0;
                out << "         Reached level " << std::setw(3) << i << ": " << count << " times\n";
                consistent += count;
            }
            out << "=> Consistent choices     : " << consistent << "\n"
                << "Inconsistent choices      : " << inconsistentChoices << "\n";
        }
        out << "Choice Points             : " << choicePoints << "\n";
    }
    if (options.statsLevel >= 2)
        out << "Lookaheads performed      : " << lookAheadCount << "\n"
            << " Inconsistent lookaheads  : " << inconsistentLookAheads << "\n"
            << " Pruning lookaheads       : " << pruningLookAheads << "\n"
            << "Choice Points (internal)  : " << consistentChoicePoints << "\n"
            << "Partial checks forwards   : " << forwardChecks << "\n"
            << "         forwards (failed): " << failedForwardChecks << "\n"
            << "Partial checks backtracking: " << backtrackChecks << "\n"
            << "      backtracking (quick): " << quickBacktrackChecks << "\n"
            << "Answer set candidates     : " << candidateCount << "\n"
            << "Total model checks        : " << modelCheckCount << "\n"
            << "Answer sets computed      : " << modelsComputed << "\n\n";
    out << "Answer sets printed       : " << modelsPrinted << "\n";
}

static TIMER minus(TIMER a, const TIMER& b) {
    // `a` is a copy, so the subtraction leaves the generator's own stopwatches unchanged.
    a.add(-b.seconds, -b.microseconds);
    return a;
}

void MODELGENERATOR::printTimings(std::ostream& out) const {
    // Model checks and callbacks run while generatorTimer is running, so their time is taken out.
    // The full and partial check timers never overlap, so nothing is subtracted twice: 10 s with 2
    // s, 1 s and 3 s leaves 4 s.
    out << "Model Generator time      : "
        << minus(minus(minus(generatorTimer, modelCheckTimer), partialCheckTimer), callbackTimer) << "\n";
    // The heuristics time is still contained in the figure above, whereas the callback time has
    // been taken out of it.
    if (options.statsLevel >= 2)
        out << " DS Initialisation        : " << initTimer << "\n"
            << " Depgraph                 : " << depgraphTimer << "\n"
            << " Well-founded computation : " << wellFoundedTimer << "\n"
            << " PT computation           : " << heuristicsTimer << "\n"
            << " Frontend callbacks       : " << callbackTimer << "\n";
    TIMER checker = partialCheckTimer;
    checker.add(modelCheckTimer.seconds, modelCheckTimer.microseconds);
    out << "Model Checker time        : " << checker << "\n";
    if (flags & GENERATOR_MODEL_CHECKS) {
        out << " Total Model Check time   : " << modelCheckTimer << "\n"
            << " Partial Model Check time : " << partialCheckTimer << "\n";
        if (options.statsLevel >= 2) {
            // This stopwatch runs inside the partial check time, so it must not be added to the
            // checker total.
            out << "  Quick Partial Check time: " << quickCheckTimer << "\n";
            // The next call is not given `out`; flushing first keeps the lines in order if it
            // writes to the same destination.
            out.flush();
            printModelCheckStatistics();
        }
    }
}
