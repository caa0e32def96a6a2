// The command-line walk that fills the option settings (model/settings.h),
// and the settings that only the pipeline reads.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "generator/generatorsettings.h"
#include "model/settings.h"

// Bits of RunSettings::printSwitches.
enum PrintSwitch : unsigned {
    PRINT_EDB = 0x1,
    PRINT_IDB = 0x2,
    PRINT_GIDB = 0x4,
    PRINT_CONSTRAINTS = 0x8,
    PRINT_GCONSTRAINTS = 0x10,
    PRINT_WCONSTRAINTS = 0x20,
    PRINT_GWCONSTRAINTS = 0x40,
    PRINT_INTERPRET = 0x80
};

// The value that marks a level without cost bound.
constexpr unsigned NO_COST_BOUND = 0xFFFFFFFFu;

// Settings that only the pipeline reads.
struct RunSettings {
    unsigned modelLimit = 0;           // 0: all answer sets
    std::vector<unsigned> costBounds;  // whole weight units, NO_COST_BOUND for none
    bool detOnly = false, instantiateOnly = false, depgraphOnly = false;
    bool modelChecksOff = false, readStandardInput = false;
    unsigned printSwitches = 0;
    std::vector<std::string> inputFiles;
};

// Sets `target` from the text after `prefix` when it is a whole number in
// [minimum, maximum]; otherwise prints the range message and keeps the value.
// False when the argument does not begin with the prefix.
bool parseIntOption(const char* prefix, const char* argument, int* target, int minimum, int maximum);
bool parseIntOption(const char* prefix, const char* argument, unsigned* target, unsigned minimum,
                    unsigned maximum);
// Splits at commas into the set; a trailing comma adds no empty name.
void parseNameList(const char* text, std::set<std::string>& names);
// Appends the comma-separated numbers after the prefix, warning on bad input.
void parseHeuristicList(const char* argument, size_t prefixLength, std::vector<unsigned>& list);
bool hasSuffix(const char* name, const char* suffix);

// Walks the command line into the settings and handles its end cases: the
// licence, help and usage texts, no input, and the refused combinations.
struct WalkResult {
    bool proceed;    // go on to the pipeline
    int returnCode;  // what main returns otherwise
};
WalkResult walkCommandLine(int argc, char** argv, RunSettings& run);

// Fills the heuristic lists that are still empty with their defaults; ends the
// run when --combineheuristic does not fit --heuristic.
void fillDefaultHeuristics();

// The options of the model generator as the command line set them.
GeneratorOptions generatorOptions();
