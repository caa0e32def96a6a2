/*
 * Turns the command line into the switches, limits and lists that steer a run. walkCommandLine
 * builds a table pairing option texts with actions, and an argument starting with a dash runs the
 * first row that matches it, which writes into shared option variables or the caller's
 * RunSettings. Actions take effect at once, from left to right, so a later option can override an
 * earlier one. Checks on combinations of options wait for the end of the walk and so do not depend
 * on order. fillDefaultHeuristics and generatorOptions work on what the walk left behind and
 * belong after it.
 */
#include "driver/options.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>

#include "driver/banner.h"
#include "generator/candidates.h"
#include "model/exit.h"

// The kinds run from 0 to this value. They are unsigned, so comparing with the upper end is the
// whole range check.
static constexpr unsigned MAX_COMBINATION_KIND = COMBINATION_KIND_COUNT - 1;

// The result tells whether the prefix matched, not whether the value was accepted: a refused value
// prints a warning, leaves the target unchanged and still returns true. Limits and value are long
// long so that one body serves both int and unsigned targets.
template <typename T>
static bool parseRangeOption(const char* prefix, const char* argument, T* target, long long minimum,
                             long long maximum) {
    size_t length = std::strlen(prefix);
    if (std::strncmp(argument, prefix, length) != 0) return false;
    const char* rest = argument + length;
    char* end = nullptr;
    // The end pointer exposes leftovers: for "-N=5x" it stops at the x, so the value is refused. A
    // number too large for long long comes back as the type's limit and then fails the range
    // check.
    long long value = std::strtoll(rest, &end, 10);
    // An empty value has no digits, which strtoll reads as 0.
    if (end != rest && *end == '\0' && value >= minimum && value <= maximum) {
        *target = (T)value;
    } else {
        std::cerr << "Argument to " << prefix << "<n> must be an integer between " << minimum << " and "
                  << maximum << " (inclusive) - ignored.\n";
    }
    return true;
}

bool parseIntOption(const char* prefix, const char* argument, int* target, int minimum, int maximum) {
    return parseRangeOption(prefix, argument, target, minimum, maximum);
}

bool parseIntOption(const char* prefix, const char* argument, unsigned* target, unsigned minimum,
                    unsigned maximum) {
    return parseRangeOption(prefix, argument, target, minimum, maximum);
}

// Adds to the set without clearing it, so repeated options accumulate names and duplicates
// collapse. "a,b" inserts "a" by its length up to the comma, then "b" as the remainder. Empty text
// or a comma at the very end adds nothing.
void parseNameList(const char* text, std::set<std::string>& names) {
    while (*text) {
        const char* comma = std::strchr(text, ',');
        if (!comma) {
            names.insert(text);
            return;
        }
        names.emplace(text, comma - text);
        text = comma + 1;
    }
}

// The shared walk of -costbound= and the heuristic lists: numbers separated by
// commas, with a warning for each kind of malformed list. `readPiece` reads
// one value at `p`, advances `p` and returns false when there is no value.
struct ListWarnings {
    const char* bad;  // followed by the rest of the text and "'"
    const char* trailingComma;
    const char* delimiter;  // followed by the character and "'"
    const char* empty;
};

// Appends to the list and keeps what was read before an error: "1,2x,3" leaves 1 and 2, warns
// about the x and never reaches the 3.
static void parseNumberList(const char* text, const ListWarnings& warnings, std::vector<unsigned>& list,
                            const std::function<bool(const char*&, unsigned&)>& readPiece) {
    const char* p = text;
    while (*p) {
        unsigned value;
        // Two commas in a row end up here: for "1,,2" the second read starts at ",2", finds no
        // digits and stops the walk.
        if (!readPiece(p, value)) {
            std::cerr << warnings.bad << p << "'\n";
            break;
        }
        list.push_back(value);
        if (*p == ',') {
            ++p;
            // Just a warning; the loop then ends by itself because the text is used up, and the
            // values stay.
            if (!*p) std::cerr << warnings.trailingComma << "\n";
        } else if (*p) {
            std::cerr << warnings.delimiter << *p << "'\n";
            break;
        }
    }
    // Tests the whole list, not this option's share, so an empty option stays silent if an earlier
    // one already supplied values.
    if (list.empty()) std::cerr << warnings.empty << "\n";
}

// On failure p stays where it was, which lets the caller's warning quote the text from the
// offending spot.
static bool readUnsigned(const char*& p, unsigned long& value) {
    char* end = nullptr;
    value = std::strtoul(p, &end, 10);
    if (end == p) return false;
    p = end;
    return true;
}

// The prefix length is the number of characters to skip, 12 for "--heuristic=".
// fillDefaultHeuristics passes 0 to read a bare list through the same code. Values are not checked
// against a range here; parseCombinationList does that afterwards for its own list.
void parseHeuristicList(const char* argument, size_t prefixLength, std::vector<unsigned>& list) {
    static const ListWarnings warnings = {"Warning: Heuristic specification is bad: '",
                                          "Warning: Heuristic specification terminated by comma.",
                                          "Warning: Heuristic specification contains a bad delimiter: '",
                                          "Warning: Empty heuristic specification. Using default heuristic."};
    parseNumberList(argument + prefixLength, warnings, list, [](const char*& p, unsigned& value) {
        unsigned long v;
        if (!readUnsigned(p, v)) return false;
        value = (unsigned)v;
        return true;
    });
}

// Cost bounds are whole weight units that become thousandths in 32-bit cost
// words; a bound too large for that is no bound at all.
static void parseCostBounds(const char* text, std::vector<unsigned>& bounds) {
    static const ListWarnings warnings = {"Warning: costbound specification is bad: '",
                                          "Warning: costbound specification terminated by comma.",
                                          "Warning: costbound specification contains a bad delimiter: '",
                                          "Warning: Empty costbound specification. Using default costbound."};
    parseNumberList(text, warnings, bounds, [](const char*& p, unsigned& value) {
        // An underscore keeps the level's place in the list without bounding it: "_,5" gives
        // NO_COST_BOUND for the first level and 5 for the second.
        if (*p == '_') {
            ++p;
            value = NO_COST_BOUND;
            return true;
        }
        const char* start = p;
        unsigned long v;
        if (!readUnsigned(p, v)) return false;
        // Dividing the limit instead of multiplying v avoids an overflow in the test itself. A
        // bound that passes is stored in whole units, so the scaling by 1000 is still to be done
        // by whoever uses it.
        if (v > NO_COST_BOUND / 1000) {
            std::cerr << "Warning: costbound " << std::string(start, p)
                      << " is too large for a cost - no bound on that level.\n";
            value = NO_COST_BOUND;
        } else {
            value = (unsigned)v;
        }
        return true;
    });
    // Set even if the list yielded no value, since walkCommandLine uses it to tell that the option
    // was present when it checks for -wctrace.
    costboundGiven = true;
}

// A null argument gives false and an empty suffix matches every name. The length test must come
// before the comparison, which would otherwise start ahead of the name. For "facts.txt" and ".txt"
// the lengths are 9 and 4, so four bytes are compared from offset 5.
bool hasSuffix(const char* name, const char* suffix) {
    if (!name || !suffix) return false;
    size_t n = std::strlen(name), s = std::strlen(suffix);
    return n >= s && std::memcmp(name + n - s, suffix, s) == 0;
}

// Lenient reading without a warning: text that does not start with a number gives 0, and whatever
// follows the digits is dropped, so "12x" gives 12.
static unsigned unsignedValue(const char* text) {
    return (unsigned)std::strtoul(text, nullptr, 10);
}

// Checks are numbered from 1 for the user and from 0 in the target, so "2" stores 1. Empty text
// reads as 0 and is refused by the lower limit. A refused number leaves the target alone, but the
// planning front end and secure mode are selected either way.
static void parsePlanCheck(const char* rest, int& target, const char* message) {
    char* end = nullptr;
    unsigned long n = std::strtoul(rest, &end, 10);
    if (*end == '\0' && n >= 1 && n <= 2)
        target = (int)n - 1;
    else
        std::cerr << message << "\n";
    frontEndState = FRONTEND_PLAN_Q;
    planningMode = PLANNING_SECURE;
}

static void parseCombinationKind(const char* rest) {
    unsigned kind = unsignedValue(rest);
    if (kind > MAX_COMBINATION_KIND)
        std::cerr << "Warning: --combinecomplpt=" << rest << " is not a combination kind (0 to "
                  << MAX_COMBINATION_KIND << ") - ignored.\n";
    else
        combinecomplpt = (int)kind;
}

// A list holding an unknown combination kind is dropped as a whole.
static void parseCombinationList(const char* argument, size_t prefixLength) {
    // Remembers how long the list was, so that a bad kind removes what this option added and no
    // more. With two entries present and three added, one of them bad, the list goes back to two.
    size_t before = combineheuristic.size();
    parseHeuristicList(argument, prefixLength, combineheuristic);
    for (size_t i = before; i < combineheuristic.size(); ++i) {
        if (combineheuristic[i] > MAX_COMBINATION_KIND) {
            std::cerr << "Warning: " << argument << " holds a combination kind above " << MAX_COMBINATION_KIND
                      << " - ignored.\n";
            combineheuristic.resize(before);
            return;
        }
    }
}

// One row of the option table: options written with a trailing "=" match by
// prefix and hand the rest of the argument to the action.
struct OptionRow {
    const char* text;
    std::function<void(const char* argument, const char* rest)> action;
};

// Builds the rows from small factories that return the action to run on a match. Many actions hold
// references into run, so the table must not outlive it; walkCommandLine keeps the table as a
// local for that reason.
static std::vector<OptionRow> optionTable(RunSettings& run) {
    // The target is captured by reference, so the action writes the option variable itself, while
    // the value is copied because the parameter is gone by the time the action runs.
    auto set = [](auto& target, auto value) {
        return [&target, value](const char*, const char*) { target = value; };
    };
    auto front = [](FrontEndState state) { return [=](const char*, const char*) { frontEndState = state; }; };
    auto diagnosis = [](FrontEndState state, DiagnosisMode mode) {
        return [=](const char*, const char*) {
            frontEndState = state;
            diagnosisMode = mode;
        };
    };
    auto planning = [](FrontEndState state, int mode) {
        return [=](const char*, const char*) {
            frontEndState = state;
            planningMode = mode;
        };
    };
    auto both = [](bool& a, bool& b, bool value) {
        return [&a, &b, value](const char*, const char*) { a = b = value; };
    };
    // Bits are added and not assigned, so several --print options on one command line combine.
    auto print = [&run](unsigned bit) {
        return [&run, bit](const char*, const char*) { run.printSwitches |= bit; };
    };
    // Rows are tried from top to bottom. Rows without a trailing "=" need an exact match, so "-FP"
    // does not swallow "-FPsec". Prefix rows do overlap with longer texts, which is why "-n=all"
    // stands ahead of "-n=".
    return {
        {"-brave", front(FRONTEND_BRAVE)},
        {"-FB", front(FRONTEND_BRAVE)},
        {"-cautious", front(FRONTEND_CAUTIOUS)},
        {"-FC", front(FRONTEND_CAUTIOUS)},
        {"-FD", diagnosis(FRONTEND_ABDUCTIVE, DIAGNOSIS_PLAIN)},
        {"-FDmin", diagnosis(FRONTEND_ABDUCTIVE, DIAGNOSIS_SUBSET_MINIMAL)},
        {"-FDsingle", diagnosis(FRONTEND_ABDUCTIVE, DIAGNOSIS_SINGLE_ERROR)},
        {"-FDmincost", diagnosis(FRONTEND_ABDUCTIVE, DIAGNOSIS_PENALIZATION)},
        {"-FR", diagnosis(FRONTEND_REITER, DIAGNOSIS_PLAIN)},
        {"-FRmin", diagnosis(FRONTEND_REITER, DIAGNOSIS_SUBSET_MINIMAL)},
        {"-FRsingle", diagnosis(FRONTEND_REITER, DIAGNOSIS_SINGLE_ERROR)},
        {"-FS", front(FRONTEND_SQL)},
        {"-FPc", planning(FRONTEND_PLAN_C, 0)},
        {"-FP", planning(FRONTEND_PLAN_Q, PLANNING_INTERACTIVE)},
        {"-FPopt", planning(FRONTEND_PLAN_Q, PLANNING_OPTIMISTIC)},
        {"-FPsec", planning(FRONTEND_PLAN_Q, PLANNING_SECURE)},
        {"-FPcheck=",
         [](const char*, const char* rest) {
             parsePlanCheck(
                 rest, FPcheck,
                 "-FPcheck Ignored - Implemented checks are 1 and 2. Check defaults to FPcheck=1.");
         }},
        {"-FPsoundcheck=",
         [](const char*, const char* rest) {
             parsePlanCheck(rest, FPsoundcheck, "-FPsoundcheck Ignored - Implemented checks are 1 and 2.");
         }},
        {"-FPcompletecheck=",
         [](const char*, const char* rest) {
             parsePlanCheck(rest, FPcompletecheck,
                            "-FPcompletecheck Ignored - Implemented checks are 1 and 2.");
         }},
        {"-planlength=",
         [](const char* a, const char*) { parseIntOption("-planlength=", a, &planlength, 0, 999999999); }},
        {"-planminactions=",
         [](const char* a, const char*) {
             // parseIntOption matches the prefix itself, so it gets the whole argument and not the
             // rest. The type of the target pointer picks the int or unsigned version.
             parseIntOption("-planminactions=", a, &planminactions, 0u, 999999999u);
         }},
        {"-planmaxactions=",
         [](const char* a, const char*) {
             parseIntOption("-planmaxactions=", a, &planmaxactions, 0u, 999999999u);
         }},
        {"-plancache=",
         [](const char* a, const char*) { parseIntOption("-plancache=", a, &plancache, 0u, 999999999u); }},
        {"-n=all", [&run](const char*, const char*) { run.modelLimit = 0; }},
        {"-n=", [&run](const char*, const char* rest) { run.modelLimit = unsignedValue(rest); }},
        {"-N=", [](const char* a, const char*) { parseIntOption("-N=", a, &maxint, 0, 999999999); }},
        {"-costbound=", [&run](const char*, const char* rest) { parseCostBounds(rest, run.costBounds); }},
        {"-det", set(run.detOnly, true)},
        {"-instantiate", set(run.instantiateOnly, true)},
        {"--depgraph", set(run.depgraphOnly, true)},
        {"-wait", set(waitForReturn, true)},
        {"--", set(run.readStandardInput, true)},
        {"-filter=", [](const char*, const char* rest) { parseNameList(rest, filter); }},
        {"-pfilter=", [](const char*, const char* rest) { parseNameList(rest, pfilter); }},
        {"-facts", set(printFacts, true)},
        {"-nofacts", set(printFacts, false)},
        {"-satlike", set(satlike, true)},
        {"-wctrace", set(wctrace, true)},
        {"-silent", set(silent, true)},
        {"-v", set(verbose, 1)},
        {"-stats", set(statsLevel, 1)},
        {"-stats++", set(statsLevel, 2)},
        {"-stats-grounding++", set(statsGrounding, true)},
        {"--print-edb", print(PRINT_EDB)},
        {"--print-idb", print(PRINT_IDB)},
        {"--print-gidb", print(PRINT_GIDB)},
        {"--print-constraints", print(PRINT_CONSTRAINTS)},
        {"--print-gconstraints", print(PRINT_GCONSTRAINTS)},
        {"--print-wconstraints", print(PRINT_WCONSTRAINTS)},
        {"--print-gwconstraints", print(PRINT_GWCONSTRAINTS)},
        {"--print-interpret", print(PRINT_INTERPRET)},
        {"-O0",
         [](const char*, const char*) {
             // Being an ordinary action, this resets just what came before it: "-O0 -OH" ends with
             // OH on, "-OH -O0" with it off.
             OMS = OS = ORb = ORp = OGp = OGs = OH = OPf = false;
             OGo = 0;
             ORdr = true;
         }},
        {"-OMS", set(OMS, true)},
        {"-OMS-", set(OMS, false)},
        {"-OS", set(OS, true)},
        {"-OS-", set(OS, false)},
        {"-OR", both(ORb, ORp, true)},
        {"-OR-", both(ORb, ORp, false)},
        {"-ORb", set(ORb, true)},
        {"-ORb-", set(ORb, false)},
        {"-ORp", set(ORp, true)},
        {"-ORp-", set(ORp, false)},
        {"-ORdr", set(ORdr, true)},
        {"-ORdr-", set(ORdr, false)},
        {"-OGp", set(OGp, true)},
        {"-OGp-", set(OGp, false)},
        {"-OGo0", set(OGo, 0)},
        {"-OGo1", set(OGo, 1)},
        {"-OGo2", set(OGo, 2)},
        {"-OGs", set(OGs, true)},
        {"-OGs-", set(OGs, false)},
        {"-OH", set(OH, true)},
        {"-OH-", set(OH, false)},
        {"-OPf", set(OPf, true)},
        {"-OPf-", set(OPf, false)},
        {"-OM-", set(run.modelChecksOff, true)},
        {"-OMm=", [](const char*, const char* rest) { OMm = (int)unsignedValue(rest); }},
        {"--negpts", set(negpts, true)},
        {"--pospts", set(negpts, false)},
        // Without room for one candidate the look-ahead would lose answer sets.
        {"--ptcache=",
         [](const char*, const char* rest) { ptcache = std::max(1, (int)unsignedValue(rest)); }},
        {"--complpt", set(complpt, true)},
        {"--nocomplpt", set(complpt, false)},
        {"--combinecomplpt=", [](const char*, const char* rest) { parseCombinationKind(rest); }},
        {"--canchoosecomplpt", set(canchoosecomplpt, true)},
        {"--cannotchoosecomplpt", set(canchoosecomplpt, false)},
        {"--GUS", set(GUS, true)},
        {"--noGUS", set(GUS, false)},
        {"--heuristic=", [](const char* a, const char*) { parseHeuristicList(a, 12, heuristic); }},
        {"--cheuristic=", [](const char* a, const char*) { parseHeuristicList(a, 13, cheuristic); }},
        {"--combineheuristic=", [](const char* a, const char*) { parseCombinationList(a, 19); }},
    };
}

// The first matching row wins. The rest passed to the action starts after the row's text: "5" for
// "-N=5", and the empty string after an exact match. False means no row knew the argument.
static bool applyOption(const std::vector<OptionRow>& table, const char* argument) {
    for (const OptionRow& row : table) {
        size_t length = std::strlen(row.text);
        bool prefix = length > 1 && row.text[length - 1] == '=';
        if (prefix ? std::strncmp(argument, row.text, length) == 0 : std::strcmp(argument, row.text) == 0) {
            row.action(argument, argument + length);
            return true;
        }
    }
    return false;
}

// Returns {true, 0} when the walk and the checks after it got through. The early returns carry
// false, with 0 where the output was asked for, as with -license or -help, and -1 after an unknown
// option.
WalkResult walkCommandLine(int argc, char** argv, RunSettings& run) {
    // Comes before anything else because printUsage, called below for help and for unknown
    // options, prints this name.
    if (argc > 0) programName = argv[0];
    std::vector<OptionRow> table = optionTable(run);
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // Anything without a leading dash counts as an input file, in the order given. A lone "-"
        // is not a file: it matches no row and ends in the usage message.
        if (argument[0] != '-') {
            run.inputFiles.push_back(argument);
            continue;
        }
        if (applyOption(table, argument)) continue;
        // Reached after the table has declined the argument. Options further right are never
        // looked at, and -silent has no effect on the banner printed here.
        if (std::strcmp(argument, "-license") == 0) {
            printBanner("");
            printLicense(std::cout);
            return {false, 0};
        }
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "-help") == 0) {
            printBanner("");
            printUsage(std::cout, true);
            return {false, 0};
        }
        printBanner("");
        printUsage(std::cerr, false);
        return {false, -1};
    }
    // The instantiation header is tested first, so -silent does not remove it.
    if (run.instantiateOnly)
        printBanner("% Instantiation generated by\n% ");
    else if (!silent)
        printBanner("");
    // Runs after the banner, so "-v" on its own prints the banner with its licence paragraphs and
    // returns 0. Without -v a run that has nothing to read gets the short usage and -1.
    if (run.inputFiles.empty() && !run.readStandardInput) {
        if (verbose) return {false, 0};
        printUsage(std::cerr, false);
        return {false, -1};
    }
    if (run.detOnly && frontEndState != FRONTEND_NORMAL) {
        endWithError("Option -det is not applicable for front-ends.");
    }
    if (wctrace && costboundGiven) {
        endWithError("Options -costbound and -wctrace are not applicable together.");
    }
    return {true, 0};
}

// Has to follow the option walk: parseHeuristicList appends, so defaults filled in earlier would
// stay in front of the user's values.
void fillDefaultHeuristics() {
    if (heuristic.empty()) parseHeuristicList("0,2,4,15,37,7,8,9,10,11", 0, heuristic);
    // Combination kinds pair up with heuristics by position, so both lists need the same length.
    // With the ten default heuristics and no --combineheuristic, the list becomes ten copies of
    // combinecomplpt. Without complpt the lengths are not compared.
    if (complpt) {
        if (combineheuristic.empty()) {
            combineheuristic.assign(heuristic.size(), (unsigned)combinecomplpt);
        } else if (combineheuristic.size() != heuristic.size()) {
            endWithError("Length of --heuristic does not match length of --combineheuristic.");
        }
    }
    if (cheuristic.empty()) cheuristic.push_back(6);
}

// Takes a copy of the switches as they stand, so options changed later do not reach the returned
// object. The heuristic lists are not part of it.
GeneratorOptions generatorOptions() {
    GeneratorOptions options;
    options.lookahead = OH;
    options.candidateLimit = ptcache;
    options.negativeChoices = negpts;
    options.complementLookahead = complpt;
    options.chooseComplement = canchoosecomplpt;
    options.forwardChecks = OPf;
    options.checkRoute = OMm;
    options.statsLevel = statsLevel;
    return options;
}
