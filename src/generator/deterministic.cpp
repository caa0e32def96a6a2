// -det: the atoms true in every answer set as far as the initial propagation
// tells, computed in place of a search. Nothing is chosen and nothing is
// handed to a callback; the search counters stay as they are.
#include "generator/modelgenerator.h"

bool MODELGENERATOR::computeDeterministicConsequences(INTERPRETATION& I) {
    generatorTimer.start();
    firstAnswerTimer.start();
    // The cost starts at zero: the weights the facts already violate are left out.
    I = INTERPRETATION(groundAtoms.size(), levelCount);
    level = 0;
    const bool consistent = initialize(I) && computeWellFounded(I);
    wellFoundedInconsistent = !consistent;
    firstAnswerTimer.stop();
    generatorTimer.stop();
    finish();
    return consistent;
}
