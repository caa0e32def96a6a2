/*
 * Prints a diagnosis by mapping true _sol atoms back to the hypotheses they number.
 * rewriteDiagnosis numbers them by position, so the hypotheses vector must keep its order until
 * the last answer is printed.
 */
#include "frontends/diagnosis/diagnosis_output.h"

#include <cstdlib>
#include <iostream>

#include "frontends/diagnosis/diagnosis_input.h"
#include "model/answer_flushing.h"
#include "model/exit.h"
#include "model/ground.h"
#include "model/settings.h"

// The argument of a _sol atom is a constant named by the hypothesis number.
static void printHypothesisOf(TERM solArgument) {
    const std::string& digits = CONSTANTS::name((unsigned)solArgument.value);
    // Numbers start at 1, so "1" means hypotheses[0]. Text without leading digits converts to 0
    // and is rejected with numbers past the end.
    unsigned long number = std::strtoul(digits.c_str(), nullptr, 10);
    if (number == 0 || number > hypotheses.size()) internalError("onModelDiagnosis");
    std::cout << " " << hypotheses[number - 1].atom;
}

bool onModelDiagnosis(MODELGENERATOR* generator, const ATOMSTORE* derivedTrue, const INTERPRETATION* model) {
    AnswerOutput answer;
    std::cout << "Diagnosis:";
    long sol = PREDICATES::find("_sol");
    // With no _sol predicate registered, the line stays a bare "Diagnosis:".
    if (sol >= 0) {
        if (derivedTrue)
            for (const ATOM& atom : derivedTrue->predicateRange((uint32_t)sol))
                printHypothesisOf(atom.arguments[0]);
        if (model)
            for (uint32_t a = 0; a < groundAtomCount; ++a)
                if (model->isTrue(a) && groundAtoms.predicate(a) == (uint32_t)sol)
                    printHypothesisOf(groundAtoms.arguments(a)[0]);
    }
    std::cout << "\n";
    if (!silent) std::cout << "\n";
    // Without a generator there is nothing to count, and the result is true.
    return !generator || generator->notePrinted();
}
