// Printing of answer sets and the model callbacks of normal, brave and
// cautious reasoning.
//
//   printModel        "{" facts, derived true atoms, true atoms of the model "}";
//                     the first one printed runs the database exports
//   printAnswerAtoms  the same from given sources, also for -det
//   printCostLine     the cost line (thousandths as "5", "1.500": printThousandths)
//   onModel, onModelBrave, onModelCautious   the MODELCALLBACKs of modes 0-2
//   printQueryAnswers the answers of a non-ground query, one line each; they
//                     run the database exports when no answer set did
#pragma once

#include <memory>
#include <ostream>

#include "generator/modelgenerator.h"

// The input declared objects: atoms of object predicates print without their
// object argument.
extern bool objectsPresent;
// Set when an answer set decided a ground brave or cautious query.
extern bool witnessFound;
// The answers of a non-ground brave (union) or cautious (intersection) query.
extern std::unique_ptr<INTERPRETATION> answerAccumulator;

void printModel(std::ostream& out, const ATOMSTORE* derivedTrue, const INTERPRETATION* model);
// "{", the atoms of the facts (when given), of the derived true atoms and the
// true atoms of the interpretation, each source in its order, "}". Atoms of
// internal predicates and those that -filter and -pfilter leave out are
// skipped; with objects the object argument is not written, and an atom
// that holds in several objects is written once, where it first comes. With
// `numberGroundAtoms` the interpretation's atoms, aggregate atoms apart, are
// written as their numbers.
void printAnswerAtoms(std::ostream& out, const ATOMSTORE* facts, const ATOMSTORE* derivedTrue,
                      const INTERPRETATION* model, bool numberGroundAtoms);
// "Cost ([Weight:Level]): <[2:1],[0:2]>" and a line end; "<0>" without levels.
void printCostLine(std::ostream& out, const COST& cost);

bool onModel(MODELGENERATOR* generator, const ATOMSTORE* derivedTrue, const INTERPRETATION* model);
bool onModelBrave(MODELGENERATOR* generator, const ATOMSTORE* derivedTrue, const INTERPRETATION* model);
bool onModelCautious(MODELGENERATOR* generator, const ATOMSTORE* derivedTrue, const INTERPRETATION* model);

void printQueryAnswers(std::ostream& out, const ATOMSTORE& derivedTrue, const INTERPRETATION* accumulator);

// The verdict of a brave or cautious query that no answer set decided.
void printFinalVerdict(const ATOMSTORE& derivedTrue);
