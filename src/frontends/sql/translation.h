// Translation of SQL statements into rules of the program.
//
// Per file (startSqlFile .. endSqlFile): the declared relation schemas, the
// index from attribute names to the relations that have them, and the stack of
// result names, whose top is the head predicate of every rule made now: the
// file's first query writes into "sql2dl__intern0", the next one into
// "sql2dl__intern1", a WITH view into the view's own name.
//
// Per SELECT, from its first FROM item to its translation: the correlations
// (FROM items by alias, or by relation name without one) and the bindings,
// one variable per referenced column. An equality of the WHERE clause unifies
// the variables of its two columns. The finished SELECT becomes one rule: the
// head holds the select items' variables, the body one literal per FROM item
// in byte-wise order of the correlation names, with the column variables in
// the positions of their attributes and fresh variables elsewhere. The rule is
// registered like a parsed one (safety and the variable limit, counted).
//
// Semantic errors end the run at once with their own exit status (SqlExit).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "frontends/sql/syntax_tree.h"

enum SqlExit : int {
    SQL_EXIT_UNDEFINED_ATTRIBUTE = 1,  // also: several correlations of one relation, a view over facts
    SQL_EXIT_NOT_ACTIVE = 2,           // also: several relations have the attribute
    SQL_EXIT_UNSUPPORTED = 4,
    SQL_EXIT_BOOLEAN_AS_SCALAR = 6,
    SQL_EXIT_DUPLICATE_CORRELATION = 8,
    SQL_EXIT_UNKNOWN_CORRELATION = 9
};

// Names made of a prefix and a counter: "sql2dl__intern0", "sql2dl__intern1", ...
struct NameGenerator {
    std::string prefix;
    unsigned counter = 0;
    std::string next() { return prefix + std::to_string(counter++); }
};

// The variable that stands for one column in the rule being built.
struct Binding {
    int variable;
    // Gives every binding that shares this one's variable the other's variable.
    void unify(const Binding& other);
};

extern std::map<std::string, std::vector<std::string>> relationSchemas;
extern std::multimap<std::string, std::string> attributeIndex;
extern std::vector<std::string> resultNames;
// The relation whose rows the result printing shows: the first query's.
extern std::string printedResultName;

// The parser's actions, in the order a file calls them.
void startSqlFile();
void endSqlFile();
// Replaces the relation's schema (a redeclaration drops the old attributes
// from the index).
void declareRelation(const std::string& relation, const std::vector<std::string>& attributes);
// A WITH view is a relation of its own query and the target of its rules.
void startView(const std::string& view, const std::vector<std::string>& columns);
void endView();
// After each query statement the next one writes into a new result relation.
void endQueryStatement();
// The SELECT being read has a numeric literal.
void noteNumericLiteral();

void registerCorrelation(const std::string& correlation, const std::string& relation);
// The correlation of an unqualified attribute, or the end of the run when no
// or several FROM items have it.
std::string resolveAttribute(const std::string& attribute);
void translateQuerySpecification(const SelectList& selectList, const SSC_Tree& condition);

// "In statement ending at line N:" on standard error.
void printStatementLine();
// Ends the run for a construct the translation cannot honour:
// the statement line, "Error: <what> is not supported yet.", status 4.
[[noreturn]] void refuseUnsupported(const char* what);
// Ends the run after a message the caller wrote to standard error.
[[noreturn]] void endSqlRun(SqlExit status);
