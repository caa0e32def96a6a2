// The answer of the SQL front end: the rows of the first query, one line per
// atom of its result relation, in atom order, each value followed by a tab,
// and by a second one when it is an integer or at most 7 characters long (so
// short values line up at tab stops of eight). No header, no count.
#pragma once

#include "generator/modelgenerator.h"
#include "model/atomstore.h"

// The rows among the derived true atoms and, when given, the true atoms of
// the answer set.
void printSqlResult(const ATOMSTORE& trueAtoms, const INTERPRETATION* model);

// The model callback of the SQL front end: prints the rows of the first
// (optimal) answer set and stops the search.
bool onModelSql(MODELGENERATOR* generator, const ATOMSTORE* derivedTrue, const INTERPRETATION* model);
