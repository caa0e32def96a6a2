#include "driver/reading.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <iostream>

#include "driver/output.h"
#include "driver/query.h"
#include "frontends/diagnosis/diagnosis_input.h"
#include "frontends/planning/planning_input.h"
#include "frontends/sql/sql_input.h"
#include "language/objects.h"
#include "language/parse_error.h"
#include "language/registration.h"
#include "language/rule_input.h"
#include "language/terms.h"
#include "model/exit.h"

[[noreturn]] static void frontEndNotSelected(const char* message) {
    exitAtOnce(message);
}

// Hands one open file to the parser its ending calls for.
static void parseByEnding(const std::string& name, FILE* file) {
    const char* n = name.c_str();
    if (hasSuffix(n, ".hyp") || hasSuffix(n, ".obs")) return readDiagnosisFile(file, hasSuffix(n, ".obs"));
    if (hasSuffix(n, ".sql")) {
        if (frontEndState != FRONTEND_SQL) frontEndNotSelected("SQL frontend not selected.");
        parseSqlFile(file);
        return;
    }
    if (hasSuffix(n, ".plan")) {
        if (frontEndState != FRONTEND_PLAN_C && frontEndState != FRONTEND_PLAN_Q)
            frontEndNotSelected("No planning frontend selected.");
        parsePlanFile(file);
        return;
    }
    parseRuleFile(file);
}

// A directory opens like a file, and a closed or write-only standard input
// is there as a stream: neither can be read, which the scanners would find
// only on their first read, as a fatal error.
static bool readable(FILE* file) {
    const int descriptor = fileno(file);
    struct stat status;
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) return false;
    const int mode = fcntl(descriptor, F_GETFL);
    return mode != -1 && (mode & O_ACCMODE) != O_WRONLY;
}

// An input that cannot be opened counts as an input error: the other inputs
// are still read, but the run must not answer a program with a part missing.
static void readFile(const std::string& name) {
    currentFileName = name;
    lineNumber = 0;
    FILE* file = std::fopen(name.c_str(), "r");
    if (file && !readable(file)) {
        std::fclose(file);
        file = nullptr;
    }
    if (!file) {
        reportInputError("can't open input");
        return;
    }
    if (verbose) std::cout << "Reading \"" << name << "\"";
    lineNumber = 1;
    parseByEnding(name, file);
    std::fclose(file);
    if (verbose) std::cout << "\n";
}

void readInputs(const RunSettings& run) {
    internalParserInvocation = false;
    for (const std::string& name : run.inputFiles) readFile(name);
    if (run.readStandardInput) {
        currentFileName = "";
        lineNumber = 0;
        if (readable(stdin)) {
            lineNumber = 1;
            parseRuleFile(stdin);
        } else {
            reportInputError("can't open input");
        }
    }
    internalParserInvocation = true;

    if (parseErrorCount != 0) endWithError("Aborting due to parser errors.");
    objectsPresent = objects.size() > 1;
    if (strictRulesSeen && !objectsPresent) endWithError("Error: Strict rules used without objects.");
}

ProgramGroundness programGroundness() {
    if (frontEndState >= FRONTEND_ABDUCTIVE || objectsPresent) return {false, false, false};
    bool negationWithArguments = false;
    for (unsigned negated : trueNegatedPredicates) negationWithArguments |= PREDICATES::arity(negated) > 0;
    return {allRulesGround && queryGround, allConstraintsGround && !negationWithArguments,
            allWeakConstraintsGround};
}
