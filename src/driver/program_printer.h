// The --print-* switches that show the program as it goes into grounding:
// facts, rules, constraints and weak constraints, in the rule language.
#pragma once

// Prints the parts that `printSwitches` asks for, in the order EDB, IDB,
// constraints, weak constraints.
void printProgramBeforeGrounding(unsigned printSwitches);
