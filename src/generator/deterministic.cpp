// -det: the atoms true in every answer set as far as the initial propagation
// tells, printed in place of a search: the facts, the atoms grounding derived
// true and the atoms the initial propagation makes true, or "Inconsistency!"
// when that propagation already fails. Nothing is chosen and nothing is
// handed to a callback; the search counters stay as they are.
#include <iostream>

#include "driver/options.h"
#include "driver/output.h"
#include "generator/modelgenerator.h"

void MODELGENERATOR::printDeterministicConsequences() {
    generatorTimer.start();
    firstAnswerTimer.start();
    // The cost starts at zero: the weights the facts already violate are left out.
    INTERPRETATION I(groundAtoms.size(), levelCount);
    level = 0;
    const bool consistent = initialize(I) && computeWellFounded(I);
    wellFoundedInconsistent = !consistent;
    if (consistent) {
        printAnswerAtoms(std::cout, printFacts ? edbFacts : nullptr, derivedAtoms, &I, satlike);
        std::cout << "\n";
    } else {
        std::cout << "Inconsistency!\n";
    }
    firstAnswerTimer.stop();
    generatorTimer.stop();
    finish();
}
