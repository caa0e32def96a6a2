// The database directives of a program, stored for the ODBC import (before
// grounding) and export (after the first printed answer set).
//
// A directive is six texts: data source, user, password, the query (import) or
// table (export), the predicate ("" for an exported query result), and the
// type list (import) or replace condition (export); absent parts are "".
#pragma once

#include <string>
#include <vector>

struct ExportSources;

struct ODBCDIRECTIVE {
    std::string dataSource, user, password, queryOrTable, predicate, typesOrReplace;

    // Runs the query on the open connection and stores its rows as facts
    // (odbc/import.cpp). False after a failure, with the connection closed.
    bool importRelation() const;
    // Connects, writes the directive's rows into its table in one
    // transaction and disconnects (odbc/export.cpp). False after a failure,
    // which it has reported: "Error during ODBC connect.", or the failure's
    // own lines and "Error during ODBC export.".
    bool exportRelation(const ExportSources& sources) const;
};

extern std::vector<ODBCDIRECTIVE> importDirectives;
extern std::vector<ODBCDIRECTIVE> exportDirectives;

// Stores a copy of the six texts as an import directive, in front of the first
// stored one with the same data source (so that one connection serves a run of
// them), else at the end.
void odbcAddImportDirective(const char* dataSource, const char* user, const char* password, const char* query,
                            const char* predicate, const char* types);
