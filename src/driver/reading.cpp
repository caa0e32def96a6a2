#include "driver/reading.h"

#include <cstdio>
#include <iostream>

#include "model/exit.h"
#include "driver/output.h"
#include "frontends/diagnosis/diagnosis_input.h"
#include "frontends/planning/planning_input.h"
#include "frontends/sql/sql_input.h"
#include "language/objects.h"
#include "language/parse_error.h"
#include "language/registration.h"
#include "language/rule_input.h"

[[noreturn]] static void frontEndNotSelected(const char* message) {
    std::cout.flush();
    std::cerr << message << "\n";
    std::exit(1);
}

// Hands one open file to the parser its ending calls for.
static void parseByEnding(const std::string& name, FILE* file) {
    const char* n = name.c_str();
    if (hasSuffix(n, ".hyp") || hasSuffix(n, ".obs")) return readDiagnosisFile(file, hasSuffix(n, ".obs"));
    if (hasSuffix(n, ".sql")) {
        if (frontEndState != 5) frontEndNotSelected("SQL frontend not selected.");
        parseSqlFile(file);
        return;
    }
    if (hasSuffix(n, ".plan")) {
        if (frontEndState != 6 && frontEndState != 7) frontEndNotSelected("No planning frontend selected.");
        parsePlanFile(file);
        return;
    }
    parseRuleFile(file);
}

// A file that cannot be opened counts as an input error: the other inputs are
// still read, but the run must not answer a program with a part missing.
static void readFile(const std::string& name) {
    currentFileName = name;
    lineNumber = 0;
    FILE* file = std::fopen(name.c_str(), "r");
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
        lineNumber = 1;
        parseRuleFile(stdin);
    }
    internalParserInvocation = true;

    if (parseErrorCount != 0) {
        std::cout.flush();
        std::cerr << "Aborting due to parser errors.\n";
        terminate(1);
    }
    objectsPresent = objects.size() > 1;
    if (strictRulesSeen && !objectsPresent) {
        std::cout.flush();
        std::cerr << "Error: Strict rules used without objects.\n";
        terminate(1);
    }
    if (frontEndState > 2 || objectsPresent) {
        allRulesGround = false;
        allConstraintsGround = false;
        allWeakConstraintsGround = false;
    }
}
