// Reading one ".sql" file: its statements are translated into rules as they
// are parsed; a syntax error ends the file and counts as an input error.
#pragma once

#include <cstdio>

void parseSqlFile(FILE* file);

// The scanner reads `file` from its start, whatever an earlier file left.
void startSqlInput(FILE* file);
