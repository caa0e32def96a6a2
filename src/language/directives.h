// The "#maxint" statement and the database directives "#import", "#export"
// and "#exportQueryResult": checked here and stored for the ODBC import and
// export, which do the work.
#pragma once

#include "model/names.h"

// "#maxint = N.": fixes the integer bound unless it is already set.
void defineMaxint(TERM bound);
// A part that must be a quoted string: the text without its quotes; otherwise
// the text unchanged and `message` reported. Takes `text` over; returns a new
// text of malloc.
char* unquotePart(char* text, const char* message);
// The word before the type names must be "type".
void checkTypeKeyword(const char* word);
// "a, b": the type names joined, a new text of malloc.
char* joinTypeNames(const char* list, const char* name);
void addImport(const char* dataSource, const char* user, const char* password, const char* query,
               const char* predicate, const char* types);
void addExport(const char* dataSource, const char* user, const char* password, const char* table,
               const char* predicate, const char* replace);
