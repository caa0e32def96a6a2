#include "frontends/sql/sql_input.h"

int sqlyyparse();

// The scanner starts afresh on every file, also after a file whose parse
// stopped at a syntax error with input left in the buffer.
void parseSqlFile(FILE* file) {
    startSqlInput(file);
    sqlyyparse();
}
