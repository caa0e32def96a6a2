/*
 * Checks the parts of #maxint and of the database directives, then stores the bound in maxint,
 * passes an import to the ODBC code and appends an export to exportDirectives.
 */
#include "language/directives.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "language/parse_error.h"
#include "language/terms.h"
#include "model/settings.h"
#include "odbc/directives.h"

void defineMaxint(TERM bound) {
    // The value -1 means that no bound is set yet. A second definition is only printed, not
    // counted as an error, and the first bound stays.
    if (maxint != -1) {
        parseError("Cannot redefine #maxint. Ignoring this definition");
        return;
    }
    if (bound.type != TERM_INTEGER) {
        reportInputError("syntax error in #maxint statement");
        return;
    }
    maxint = bound.number();
    if (maxint < largestInteger)
        reportInputError("#maxint must not be less than the maximum integer (" +
                         std::to_string(largestInteger) + ") occurring in input");
}

char* unquotePart(char* text, const char* message) {
    size_t length = std::strlen(text);
    // The length test keeps a lone quote from serving as both ends. "abc" with its quotes has
    // length 5, so 3 characters are copied from position 1; two bare quotes give an empty text.
    if (length >= 2 && text[0] == '"' && text[length - 1] == '"') {
        char* inner = strndup(text + 1, length - 2);
        std::free(text);
        return inner;
    }
    reportInputError(message);
    // This is the caller's own block, not freed here, so the result is owned by the caller on both
    // paths.
    return text;
}

void checkTypeKeyword(const char* word) {
    if (std::strcmp(word, "type") != 0) reportInputError("type definition must be start with keyword 'type'");
}

char* joinTypeNames(const char* list, const char* name) {
    return strdup((std::string(list) + ", " + name).c_str());
}

void addImport(const char* dataSource, const char* user, const char* password, const char* query,
               const char* predicate, const char* types) {
    odbcAddImportDirective(dataSource, user, password, query, predicate, types);
}

void addExport(const char* dataSource, const char* user, const char* password, const char* table,
               const char* predicate, const char* replace) {
    exportDirectives.push_back(ODBCDIRECTIVE{dataSource, user, password, table, predicate, replace});
}
