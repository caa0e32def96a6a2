/*
 * Holds the process-wide directive lists and groups the imports by data source.
 */
#include "odbc/directives.h"

#include <algorithm>

std::vector<ODBCDIRECTIVE> importDirectives;
std::vector<ODBCDIRECTIVE> exportDirectives;

void odbcAddImportDirective(const char* dataSource, const char* user, const char* password, const char* query,
                            const char* predicate, const char* types) {
    auto sameSource = std::find_if(importDirectives.begin(), importDirectives.end(),
                                   [&](const ODBCDIRECTIVE& d) { return d.dataSource == dataSource; });
    // With A1, B1 stored, A2 gives A2, A1, B1; without a match find_if returns end() and the
    // insert appends.
    importDirectives.insert(sameSource, ODBCDIRECTIVE{dataSource, user, password, query, predicate, types});
}
