/*
 * Wraps a parser run between opening and closing the scanner's input and turns an exhausted parser
 * stack into a counted error, so that success shows as a parseErrorCount unchanged by the run.
 */
#include "language/rule_input.h"

#include <string>

#include "language/parse_error.h"
#include "rule_parser.tab.hpp"

// The answer of the parser after its stack was exhausted.
static constexpr int STACK_EXHAUSTED = 2;

static void runParser() {
    if (yyparse() == STACK_EXHAUSTED) ++parseErrorCount;
}

void parseRuleFile(FILE* file) {
    startRuleInput(file);
    runParser();
    endRuleInput();
}

bool parseProgramText(std::ostringstream& text) {
    int errorsBefore = parseErrorCount;
    std::string copy = text.str();
    void* buffer = startRuleText(copy.c_str());
    runParser();
    endRuleText(buffer);
    text.str("");
    return parseErrorCount == errorsBefore;
}
