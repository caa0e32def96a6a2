/* Parser of the SQL front end.
 *
 * Each statement ends with ";": schema declarations ("DATALOG SCHEMA") and
 * queries (SELECT ... FROM ... WHERE, WITH views, UNION). Every SELECT is
 * translated into one rule the moment it is reduced; the tree parts are heap
 * values owned by the parser stack until an action takes them. There is no
 * error recovery: the first syntax error is reported, counted, and ends the
 * file. Constructs that the translation cannot honour (EXCEPT, INTERSECT,
 * UNLESS, VALUES, TABLE, subqueries in FROM, comparisons other than "=") end
 * the run as soon as they are recognised.
 */
%define api.prefix {sqlyy}
%define api.token.prefix {SQL_}

%code requires {
#include <string>
#include <vector>

#include "frontends/sql/syntax_tree.h"
}

%code {
#include <iostream>
#include <memory>

#include "frontends/sql/translation.h"
#include "language/parse_error.h"

int sqlyylex();
static void sqlyyerror(const char* message) { reportInputError(message); }

using Names = std::vector<std::string>;
static const Names noNames;
}

%union {
    std::string* text;
    int number;
    std::vector<std::string>* names;
    SSC_Tree* tree;
    SelectList* items;
}

%token <text> IDENTIFIER 258
%token EXACT_NUMBER 260 APPROXIMATE_NUMBER 261
%token OR 262 AND 263
%token <number> COMPARISON 265
%token WITH 267 RECURSIVE 268 AS 269 UNION 270 EXCEPT 271 ALL 272 INTERSECT 273 SELECT 274
%token DISTINCT 275 FROM 276 TABLE 277 WHERE 278 BETWEEN 279 VALUES 280 IN 281
%token DATALOG_SCHEMA 282 UNLESS 283 SUCH 284 THAT 285 EXISTS 286

%type <names> names optionalColumns
%type <text> correlation optionalCorrelation
%type <number> sign
%type <tree> valueExpression term factor valuePrimary columnReference selectItem
%type <tree> optionalWhere condition booleanTerm comparison scalar
%type <items> selectList selectItems

%destructor { delete $$; } <text> <names> <tree> <items>

%%

file
    : start statements                      { endSqlFile(); }
    ;

start
    : %empty                                { startSqlFile(); }
    ;

statements
    : statement ';'
    | statements statement ';'
    ;

statement
    : query                                 { endQueryStatement(); }
    | schemaDeclaration
    ;

schemaDeclaration
    : DATALOG_SCHEMA relationDeclarations
    ;

/* Right-recursive: the declarations of one statement take effect last-first. */
relationDeclarations
    : IDENTIFIER '(' names ')'              { declareRelation(*$1, *$3); delete $1; delete $3; }
    | IDENTIFIER '(' names ')' ',' relationDeclarations
                                            { declareRelation(*$1, *$3); delete $1; delete $3; }
    ;

names
    : IDENTIFIER                            { $$ = new Names{std::move(*$1)}; delete $1; }
    | names ',' IDENTIFIER                  { $$ = $1; $$->push_back(std::move(*$3)); delete $3; }
    ;

query
    : withQuery
    | queryExpression
    ;

withQuery
    : WITH optionalRecursive withElements optionalExceptionClause withBody
    ;

optionalRecursive
    : %empty
    | RECURSIVE
    ;

withElements
    : withElement
    | withElements ',' withElement
    ;

withBody
    : withQuery
    | queryExpression
    ;

/* The view is known inside its own query, so a recursive view can use itself. */
withElement
    : IDENTIFIER optionalColumns AS '('     { startView(*$1, $2 ? *$2 : noNames); }
      query ')'                             { endView(); delete $1; delete $2; }
    ;

optionalColumns
    : %empty                                { $$ = nullptr; }
    | '(' names ')'                         { $$ = $2; }
    ;

queryExpression
    : queryTerm
    | setExpression
    ;

setExpression
    : queryTerm setOperator optionalAll setTail
    ;

setTail
    : queryTerm
    | queryTerm setOperator optionalAll setTail
    ;

setOperator
    : UNION
    | EXCEPT                                { refuseUnsupported("EXCEPT"); }
    ;

optionalAll
    : %empty
    | ALL
    ;

queryTerm
    : queryPrimary
    | queryTerm intersect optionalAll queryPrimary
    ;

intersect
    : INTERSECT                             { refuseUnsupported("INTERSECT"); }
    ;

queryPrimary
    : simpleTable
    | '(' queryExpression ')'
    ;

simpleTable
    : querySpecification
    | VALUES                                { refuseUnsupported("VALUES"); }
      scalars
    | TABLE                                 { refuseUnsupported("TABLE"); }
      IDENTIFIER                            { delete $3; }
    ;

scalars
    : scalar                                { delete $1; }
    | scalars ',' scalar                    { delete $3; }
    ;

querySpecification
    : SELECT selectQuantifier selectList FROM fromItems optionalWhere
                                            { translateQuerySpecification(*$3, *$6); delete $3; delete $6; }
    ;

selectQuantifier
    : %empty
    | ALL                                   { std::cout.flush();
                                              std::cerr << "Warning: ALL: Datalog doesn't support duplicates"; }
    | DISTINCT
    ;

/* "*" is a reference to the correlation "*", which never exists. */
selectList
    : '*'                                   { $$ = new SelectList;
                                              $$->emplace_back(columnTree("*", "")); }
    | selectItems
    ;

selectItems
    : selectItem                            { $$ = new SelectList; $$->emplace_back($1); }
    | selectItems ',' selectItem            { $$ = $1; $$->emplace_back($3); }
    ;

/* The alias of a select item is dropped. */
selectItem
    : valueExpression
    | valueExpression IDENTIFIER            { $$ = $1; delete $2; }
    | valueExpression AS IDENTIFIER         { $$ = $1; delete $3; }
    ;

valueExpression
    : term
    | valueExpression '+' term              { $$ = operatorTree(OP_ADD, $1, $3); }
    | valueExpression '-' term              { $$ = operatorTree(OP_SUBTRACT, $1, $3); }
    ;

term
    : factor
    | term '*' factor                       { $$ = operatorTree(OP_MULTIPLY, $1, $3); }
    | term '/' factor                       { $$ = operatorTree(OP_DIVIDE, $1, $3); }
    ;

factor
    : valuePrimary
    | sign valuePrimary                     { $$ = $1 ? operatorTree(OP_NEGATE, $2, nullptr) : $2; }
    ;

sign
    : '+'                                   { $$ = 0; }
    | '-'                                   { $$ = 1; }
    ;

valuePrimary
    : number                                { noteNumericLiteral(); $$ = new SSC_Tree; }
    | columnReference
    ;

number
    : EXACT_NUMBER
    | APPROXIMATE_NUMBER
    ;

columnReference
    : IDENTIFIER                            { $$ = columnTree("", std::move(*$1)); delete $1; }
    | IDENTIFIER '.' IDENTIFIER             { $$ = columnTree(std::move(*$1), std::move(*$3)); delete $1; delete $3; }
    ;

fromItems
    : fromItem
    | fromItems ',' fromItem
    ;

/* A FROM item without alias is referenced by its relation's name. */
fromItem
    : IDENTIFIER optionalCorrelation        { registerCorrelation($2 ? *$2 : *$1, *$1); delete $1; delete $2; }
    | '('                                   { refuseUnsupported("A subquery in FROM"); }
      query ')' optionalCorrelation         { delete $5; }
    | TABLE '('                             { refuseUnsupported("TABLE"); }
      query ')' optionalCorrelation         { delete $6; }
    ;

optionalCorrelation
    : %empty                                { $$ = nullptr; }
    | correlation
    ;

/* The column names after an alias are dropped. */
correlation
    : IDENTIFIER optionalColumns            { $$ = $1; delete $2; }
    | AS IDENTIFIER optionalColumns         { $$ = $2; delete $3; }
    ;

optionalWhere
    : %empty                                { $$ = new SSC_Tree; }
    | WHERE condition                       { $$ = $2; }
    ;

condition
    : booleanTerm
    | condition OR booleanTerm              { $$ = operatorTree(OP_OR, $1, $3); }
    ;

booleanTerm
    : comparison
    | booleanTerm AND comparison            { $$ = operatorTree(OP_AND, $1, $3); }
    ;

comparison
    : scalar COMPARISON scalar              {
          if ($2 != COMPARE_EQUAL) {
              delete $1;
              delete $3;
              std::cout.flush();
              std::cerr << "Comparison operators other than = are not supported yet\n";
              endSqlRun(SQL_EXIT_UNSUPPORTED);
          }
          $$ = operatorTree(OP_EQUAL, $1, $3);
      }
    ;

scalar
    : number                                { noteNumericLiteral(); $$ = new SSC_Tree; }
    | sign number                           { noteNumericLiteral(); $$ = new SSC_Tree; }
    | columnReference
    ;

exceptionClause
    : unless existsTests optionalSuchThat
    ;

unless
    : UNLESS                                { refuseUnsupported("UNLESS"); }
    ;

optionalExceptionClause
    : %empty
    | exceptionClause
    ;

existsTests
    : existsTest
    | existsTests OR existsTest
    ;

optionalSuchThat
    : %empty
    | SUCH THAT existsConjunction
    ;

existsConjunction
    : existsTest
    | existsConjunction AND existsTest
    ;

existsTest
    : '(' EXISTS querySpecification ')'
    ;

%%
