#include "frontends/diagnosis/diagnosis_input.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "language/parse_error.h"
#include "language/registration.h"
#include "model/exit.h"
#include "model/settings.h"

std::vector<HYPOTHESIS> hypotheses;
std::vector<LITERAL> observations;
bool readingObservations = false;

// A weight is kept in thousandths in a signed 32-bit integer.
static constexpr long MAX_HYPOTHESIS_WEIGHT = 2147483;

void readDiagnosisFile(FILE* file, bool observationFile) {
    readingObservations = observationFile;
    startDiagnosisInput(file);
    diagyyparse();
}

void makeIDB(const ATOM& atom) {
    promoteToIDB(atom);
}

void diagyyerror(const char* message) {
    reportInputError(message);
}

// Reports at an entry's own line, which the scanner may have left already.
static void parseErrorAt(int line, const std::string& message) {
    int current = lineNumber;
    lineNumber = line;
    parseError(message);
    lineNumber = current;
}

static void entryError(int line, const std::string& message) {
    parseErrorAt(line, message);
    ++parseErrorCount;
}

// A weight that does not fit the chosen variant is not an input error to
// read past: the run ends at once.
[[noreturn]] static void weightMismatch(int line, const char* message) {
    parseErrorAt(line, message);
    terminate(1);
}

void addDiagnosisEntry(LITERAL&& literal, const char* weightDigits, int line) {
    const bool penalization = diagnosisMode == DIAGNOSIS_PENALIZATION;
    if (!weightDigits) {
        if (readingObservations) {
            observations.push_back(std::move(literal));
            return;
        }
        if (penalization) weightMismatch(line, "-FDmincost selected but unweighted hypothesis encountered");
        // "not h." is the hypothesis h.
        hypotheses.push_back(HYPOTHESIS{std::move(literal.atom), 0});
        return;
    }
    if (readingObservations) {
        entryError(line, "Weights are not allowed in observations");
        return;
    }
    if (!penalization) weightMismatch(line, "-FD selected but weighted hypothesis encountered");
    // The scanner hands over at most nine digits, so the value fits a long.
    long weight = std::strtol(weightDigits, nullptr, 10);
    if (weight > MAX_HYPOTHESIS_WEIGHT) {
        entryError(line, "Weight is too large (at most " + std::to_string(MAX_HYPOTHESIS_WEIGHT) + ")");
        return;
    }
    hypotheses.push_back(HYPOTHESIS{std::move(literal.atom), (int)weight});
}
