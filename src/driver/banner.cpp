/*
 * Prints what the program says about itself: the banner, the licence and the usage text. The
 * banner goes to standard output, while printLicense and printUsage write to a stream chosen by
 * the caller. The texts are fixed arrays that the functions walk in order, so the position of an
 * entry decides where it appears. Two variables set during option parsing are read here: verbose
 * lengthens the banner, and programName starts the usage line, so both need their values before
 * the calls.
 */
#include "driver/banner.h"

#include <iostream>

#include "driver/options.h"

// The # operator takes its argument as written, without expanding macros in it. Passing through
// QUARN_STRINGIFY first expands __cplusplus, giving text such as "201703L" instead of the macro's
// own name.
#define QUARN_STRINGIFY2(x) #x
#define QUARN_STRINGIFY(x) QUARN_STRINGIFY2(x)
#if defined(__clang__)
// Clang also defines __GNUC__, so its test has to come first or a clang build would report itself
// as gcc. Each variant must be a run of string literals that the compiler can join.
#define QUARN_COMPILER "clang " __clang_version__
#elif defined(__GNUC__)
#define QUARN_COMPILER "gcc " __VERSION__
#else
#define QUARN_COMPILER "c++ " QUARN_STRINGIFY(__cplusplus)
#endif

// Each paragraph ends with its own line end, so callers add just the blank lines between them.
// Order matters: printBanner shows the first three entries and printLicense shows four. Adding or
// moving a paragraph means checking the array size and both loop bounds.
static const char* const licenseParagraphs[4] = {
    "Quarn is a deductive database system for disjunctive logic programs under\n"
    "the answer-set semantics. This program is provided as is, without warranty\n"
    "of any kind, express or implied.\n",
    "You may use this program for education and research, and to evaluate it.\n"
    "Any other use, in particular any commercial use, needs the written consent\n"
    "of its authors.\n",
    "You may not redistribute this program or modified versions of it without\n"
    "the written consent of its authors.\n",
    "In no event shall the authors be liable for any claim, damages or other\n"
    "liability arising from the use of this program or from other dealings in it.\n",
};

// The prefix is written directly before the name, so it may hold whole lines of its own. For an
// instantiation run walkCommandLine passes two "% " starts, which puts the banner's text line
// behind a percent sign too.
void printBanner(const char* prefix) {
    std::cout << prefix << "Quarn [build "
              << "MXQ"
              << "+ODBC"
              << "/" << __DATE__ << "   " << QUARN_COMPILER << "]\n\n";
    // Depends on verbose at the moment of the call. When the banner is printed in the middle of
    // the option walk, a -v further along the command line has not taken effect yet.
    if (verbose)
        for (int i = 0; i < 3; ++i) std::cout << licenseParagraphs[i] << "\n";
}

void printLicense(std::ostream& out) {
    // The extra line end goes before each paragraph but the first. As the paragraphs already end
    // their last line, this makes one blank line between neighbours and none at the top.
    for (int i = 0; i < 4; ++i) out << (i ? "\n" : "") << licenseParagraphs[i];
    out << "\n";
}

// One entry per output line, without a line end, because printUsage adds it. The list is plain
// text with no tie to the option table that does the parsing, so a new or renamed option has to be
// entered in both places.
static const char* const fullUsage[] = {
    "Frontends:",
    "",
    "-FD           Abductive diagnosis",
    "-FDmin        Abductive diagnosis, subset minimal",
    "-FDsingle     Abductive diagnosis, single error",
    "-FDmincost    Abductive diagnosis with Penalization",
    "-FR           Reiter's diagnosis",
    "-FRmin        Reiter's diagnosis, subset minimal",
    "-FRsingle     Reiter's diagnosis, single error",
    "-FP           Planning with \"Q\" Action Language",
    "-FPopt        ...find optimistic plans in batch mode",
    "-FPsec        ...find secure plans in batch mode",
    "-FPc          Planning with \"C\" Action Language",
    "-FPcheck=<n>  Secure Check method <n>. Currently implemented: 1,2",
    "-FPsoundcheck=<n>    A sound secure check method.    ",
    "-FPcompletecheck=<n> A complete secure check method. ",
    "-planlength=<N> Maximum plan length for planning frontend",
    "-planminactions=<N> Minimum number of actions per time",
    "-planmaxactions=<N> Maximum number of actions per time",
    "-plancache=<N>  Size of the plan cache (number of plans, defaults to 10000)",
    "-FS           SQL3",
    "",
    "General Options:",
    "",
    "--            Also read input from stdin.",
    "-brave        Perform brave reasoning.",
    "-cautious     Perform cautious reasoning.",
    "-costbound=<N,..,N> Compute the models with cost <= <N,..,N> (N=_ indicates that no bound is required).",
    "-det          Only compute the deterministic consequences.",
    "-instantiate  Only ground and print the instantiation.",
    "-n=<n>        Compute at most <n> stable models (-n=0 and -n=all give all).",
    "-N=<N>        Limit integers to [0,<N>].",
    "-wait         Before terminating, wait until Return is pressed.",
    "",
    "Output Options:",
    "",
    "-filter=X[,Y[,...] Output only instances of the specified predicate(s).",
    " -pfilter=X[,Y[,...]",
    "              Output only positive instances of the specified predicate(s).",
    "-facts        Include facts as part of the output.",
    " -nofacts     Don't include facts as part of the output.",
    "-license      Print the license of this program.",
    "-silent       Suppress the startup banner and blank lines.",
    "-stats        Print statistics and timings regarding the computation.",
    "-v            Be a bit more verbose than usual.",
    "-wctrace      Print all (possibly not optimal) models ",
    "              during computation of weak constraints.",
    "",
    "Optimizations:",
    "",
    "-OMS[-]       Magic Sets Rewriting.",
    "-OS[-]        Input subsumption checking.",
    "-O0           Disable all optimizations.",
    "-OR[-]        Input rewriting.",
    "-ORb[-]       Basic input rewriting.",
    "-ORp[-]       Projection rewriting.",
    "-ORdr[-]      Rewriting deletes rules whose body is",
    "              always false.",
    "-OGp[-]       Use special grounder for propositional input.",
    "-OGo(0|1|2)   Grounding performs (no|simple|advanced)",
    "              dynamic body reordering.",
    "-OGs          Grounding employs semi-naive evaluation.",
    "-OH[-]        Heuristics.",
    "-OM-          Special Model Checker mode. Not for general use!",
    "-OPf[-]       Partial model checking ``forwards''.",
    "",
};

void printUsage(std::ostream& out, bool full) {
    out << "usage: " << programName << " {FRONTEND} {OPTIONS} [filename [filename [...]]]\n\n";
    if (!full) {
        std::cout << "Specify -help for more detailed usage information.\n\n";
        return;
    }
    for (const char* line : fullUsage) out << line << "\n";
    // Written out by hand, not derived from the switches, so a changed default has to be changed
    // here as well.
    out << "Default options: -OR -ORdr -OGp -OGo2 -OGs -OH -OPf\n\n";
}
