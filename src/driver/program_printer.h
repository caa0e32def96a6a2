// The --print-* switches that show the program as it goes into grounding:
// facts, rules, constraints and weak constraints, in the rule language.
#pragma once

// Prints the parts that `printSwitches` asks for, in the order EDB, IDB,
// constraints, weak constraints.
void printProgramBeforeGrounding(unsigned printSwitches);

// Prints the parts of the ground program that `printSwitches` asks for, in
// the order ground rules, ground constraints, ground weak constraints,
// derived atoms.
void printProgramAfterGrounding(unsigned printSwitches);

// The -instantiate listing: the facts, the atoms derived true, and the
// residual ground program, as a program the rule language reads back.
void printInstantiation();
