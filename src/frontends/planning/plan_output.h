// Plan output and the interactive dialogue of the planning front ends.
//
//   onModelPlanning  the model callback: prints the plan of an answer set and, in interactive
//                    mode, asks whether to check its security and whether to search on
//   printPlan        the states and actions step by step (outside secure mode), then the plan
//                    line with its security label and cost; in secure mode a plan whose actions
//                    were printed before is skipped (0)
//   printStepAtoms   the atoms of one step without their time, each with its declared cost
//   readYesAnswer    reads one answer line from standard input: yes when it starts with 'y'
#pragma once

#include <cstdio>
#include <ostream>
#include <span>
#include <vector>

#include "generator/modelgenerator.h"

// An atom to print: its predicate and its arguments, the time last.
struct StepAtom {
    uint32_t predicate;
    std::span<const TERM> arguments;
};

bool onModelPlanning(MODELGENERATOR* generator, const ATOMSTORE* derivedTrue, const INTERPRETATION* model);
int printPlan(const ATOMSTORE* derivedTrue, const INTERPRETATION* model, bool blankLine, bool withCost);
void printStepAtoms(std::ostream& out, const std::vector<StepAtom>& atoms,
                    const std::vector<StepAtom>* costs);
// Reads the whole line, however long, so that its rest never answers a later question; end of
// input is no.
bool readYesAnswer(FILE* in);
