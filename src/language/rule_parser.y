/* Parser of the rule language.
 *
 * There is no syntax tree of the whole input: each statement is built from its
 * parts and handed to the registration as soon as it is complete; the parts
 * are heap values owned by the parser stack until an action takes them (the
 * destructors free what error recovery discards). Error recovery is the parser
 * generator's: one "syntax error" per error, then tokens are dropped until
 * three have been shifted normally; each recovery counts one input error.
 */
%define api.token.prefix {TOK_}

%code requires {
#include <cstdint>
#include <vector>

#include "language/aggregates.h"
#include "language/statements.h"
#include "model/rule.h"

// A TERM as the parser stack carries it (the stack is copied bytewise).
struct StackTerm {
    int32_t type, value;
};
}

%code {
#include <cstdlib>
#include <cstring>
#include <memory>

#include "language/directives.h"
#include "language/objects.h"
#include "language/parse_error.h"
#include "language/rule_input.h"
#include "language/terms.h"

static void yyerror(const char* message) { parseError(message); }

static TERM toTerm(StackTerm t) { return TERM{t.type, t.value}; }
static StackTerm fromTerm(TERM t) { return StackTerm{t.type, t.value}; }
// Takes over a text of the scanner or of an action.
static std::unique_ptr<char, decltype(&std::free)> owned(char* text) { return {text, &std::free}; }
}

%union {
    char* text;
    int number;
    StackTerm term;
    std::vector<TERM>* terms;
    ATOM* atom;
    LITERAL* literal;
    ParsedBody* body;
    std::vector<ATOM>* head;
    ParsedRules* rules;
    WEIGHTLEVEL* weightLevel;
    PARSEDAGGREGATE* aggregate;
    std::vector<int>* parents;
}

%token NEWLINE COMMA "," DOT "." COLON ":" SEMICOLON ";" MINUS "-" BANG "!" PLUS "+" TIMES "*"
%token ASSIGN "=" BAR "|" V "v" IMPLIES ":-" WEAK ":~"
%token LPAREN "(" RPAREN ")" LBRACKET "[" RBRACKET "]" LBRACE "{" RBRACE "}"
%token EQ "==" NE "!=" LT "<" GT ">" LE "<=" GE ">="
%token ANY "#any" AVG "#avg" COUNT "#count" MAX "#max" MIN "#min" SUM "#sum" PRODUCT "#times"
%token NOT "not" QUERY "?" CONST "#const" MAXINT "#maxint" INT "#int" SUCC "#succ"
%token IMPORT "#import" EXPORT "#export" EXPORT_QUERY_RESULT "#exportQueryResult"
%token ANONYMOUS "_" ERROR
%token <text> IDENTIFIER NUMBER

%type <text> name objectIdentifier userString passwordString queryString typeDefinition typeList
%type <text> replaceClause
%type <number> number comparisonOperator arithmeticOperator aggregateFunction
%type <term> term assignedTerm numberTerm maxintTerm weight weightNumber level maxintDefinition
%type <terms> termList oneArgument twoArguments threeArguments
%type <atom> atom propositionalAtom builtinAtom aggregateAtom
%type <literal> literal
%type <body> body
%type <head> head
%type <rules> ruleCore rule strictRule
%type <weightLevel> weightLevel
%type <aggregate> aggregate
%type <parents> parentList objectParents

%destructor { std::free($$); } <text>
%destructor { delete $$; } <terms> <atom> <literal> <body> <head> <rules> <weightLevel> <aggregate> <parents>

%%

start
    : statementList
    ;

headSeparator : "v" | "|" | ";" ;
bodySeparator : "," ;
termSeparator : "," ;
parentSeparator : "," ;

statementList
    : %empty
    | statementList statement               { endStatement(); }
    | error                                 { ++parseErrorCount; endStatement(); }
    ;

statement
    : databaseDirective NEWLINE
    | objectDeclaration
    | ruleStatement
    | queryStatement
    | constantDefinition
    | maxintDefinition "."                  { defineMaxint(toTerm($1)); }
    ;

objectBody
    : %empty
    | objectBody ruleStatement
    ;

objectStart
    : %empty                                { registerObject($<text>-1, $<parents>0); }
    ;

objectDeclaration
    : objectIdentifier objectParents objectStart "{" objectBody "}" {
          std::free($1);
          delete $2;
          closeObject();
      }
    ;

objectParents
    : %empty                                { $$ = nullptr; }
    | ":" parentList                        { $$ = $2; }
    ;

objectIdentifier : name ;

parentList
    : objectIdentifier                      { $$ = new std::vector<int>; lookupObject(*$$, owned($1).get()); }
    | parentList parentSeparator objectIdentifier { $$ = $1; lookupObject(*$$, owned($3).get()); }
    ;

ruleStatement
    : rule                                  { registerRules(*$1, false); delete $1; }
    | strictRule                            { registerRules(*$1, true); delete $1; }
    | constraint
    | weakConstraint
    ;

maxintDefinition
    : "#maxint" "=" term                    { $$ = $3; }
    ;

databaseDirective : importDirective | exportDirective ;

importDirective
    : "#import" "(" IDENTIFIER "," userString "," passwordString "," queryString "," IDENTIFIER
      typeDefinition ")" "." {
          addImport(owned($3).get(), owned($5).get(), owned($7).get(), owned($9).get(), owned($11).get(),
                    owned($12).get());
      }
    ;

typeDefinition
    : %empty                                { $$ = strdup(""); }
    | "," IDENTIFIER ":" typeList           { checkTypeKeyword(owned($2).get()); $$ = $4; }
    ;

typeList
    : IDENTIFIER
    | typeList "," IDENTIFIER               { $$ = joinTypeNames(owned($1).get(), owned($3).get()); }
    ;

exportDirective
    : "#export" "(" IDENTIFIER "," userString "," passwordString "," IDENTIFIER "," IDENTIFIER
      replaceClause ")" "." {
          addExport(owned($3).get(), owned($5).get(), owned($7).get(), owned($11).get(), owned($9).get(),
                    owned($12).get());
      }
    | "#exportQueryResult" "(" IDENTIFIER "," userString "," passwordString "," IDENTIFIER replaceClause
      ")" "." {
          addExport(owned($3).get(), owned($5).get(), owned($7).get(), owned($9).get(), "",
                    owned($10).get());
      }
    ;

userString : IDENTIFIER                     { $$ = unquotePart($1, "user string must be enclosed by double quotes"); } ;
passwordString : IDENTIFIER                 { $$ = unquotePart($1, "password string must be enclosed by double quotes"); } ;
queryString : IDENTIFIER                    { $$ = unquotePart($1, "select string must be enclosed by double quotes"); } ;

replaceClause
    : %empty                                { $$ = strdup(""); }
    | "," IDENTIFIER                        { $$ = unquotePart($2, "delete condition must be enclosed by double quotes"); }
    ;

rule : ruleCore "." ;
strictRule : ruleCore "!" ;

ruleCore
    : head                                  { $$ = new ParsedRules; $$->emplace_back(std::move(*$1), std::nullopt); delete $1; }
    | head ":-"                             { $$ = new ParsedRules; $$->emplace_back(std::move(*$1), std::nullopt); delete $1; }
    | head ":-" body {
          rewriteAggregates(*$3);
          $$ = new ParsedRules;
          $$->emplace_back(std::move(*$1), std::move(*$3));
          delete $1;
          delete $3;
      }
    | name "(" term "." "." term ")"        { $$ = makeRangeFacts(owned($1).get(), toTerm($3), toTerm($6)); }
    ;

constraint
    : ":-" body "." {
          std::unique_ptr<ParsedBody> body($2);
          rewriteAggregates(*body);
          addConstraint(*body);
      }
    ;

weakConstraint
    : ":~" body "." weightLevel {
          std::unique_ptr<ParsedBody> body($2);
          std::unique_ptr<WEIGHTLEVEL> weightLevel($4);
          rewriteAggregates(*body);
          addWeakConstraint(*body, weightLevel.get());
      }
    ;

weightLevel
    : %empty                                { $$ = makeWeightLevel(1, TERM{}, TERM{}); }
    | "[" ":" level "]"                     { $$ = makeWeightLevel(2, TERM{}, toTerm($3)); }
    | "[" weight ":" "]"                    { $$ = makeWeightLevel(3, toTerm($2), TERM{}); }
    | "[" weight ":" level "]"              { $$ = makeWeightLevel(4, toTerm($2), toTerm($4)); }
    ;

weight
    : name                                  { $$ = fromTerm(makeTerm(owned($1).get())); }
    | weightNumber
    ;

level
    : name                                  { $$ = fromTerm(makeTerm(owned($1).get())); }
    | number                                { $$ = fromTerm(makeLevel($1)); }
    ;

weightNumber
    : number                                { $$ = fromTerm(makeWeight($1, nullptr)); }
    | number "." NUMBER                     { $$ = fromTerm(makeWeight($1, owned($3).get())); }
    ;

number : NUMBER                             { $$ = std::atoi(owned($1).get()); } ;

queryStatement
    : body "?"                              { registerQuery(std::move(*$1)); delete $1; }
    ;

head
    : atom                                  { $$ = new std::vector<ATOM>; $$->push_back(std::move(*$1)); delete $1; }
    | head headSeparator atom               { $$ = $1; $$->push_back(std::move(*$3)); delete $3; }
    ;

body
    : literal                               { $$ = new ParsedBody; addUniqueLiteral(*$$, std::move(*$1)); delete $1; }
    | body bodySeparator literal            { $$ = $1; addUniqueLiteral(*$$, std::move(*$3)); delete $3; }
    ;

literal
    : atom                                  { $$ = new LITERAL(std::move(*$1), false); delete $1; }
    | "not" atom                            { $$ = new LITERAL(std::move(*$2), true); delete $2; }
    | builtinAtom                           { $$ = new LITERAL(std::move(*$1), false); delete $1; }
    | aggregateAtom                         { $$ = new LITERAL(std::move(*$1), false); delete $1; }
    | "not" aggregateAtom                   { $$ = new LITERAL(std::move(*$2), true); delete $2; }
    ;

atom
    : propositionalAtom
    | name "(" termList ")"                 { $$ = new ATOM(owned($1).get(), $3, KIND_OPEN); delete $3; }
    | "-" name "(" termList ")"             { $$ = new ATOM(makeNegatedAtom(owned($2).get(), $4)); delete $4; }
    ;

propositionalAtom
    : name                                  { $$ = new ATOM(owned($1).get(), nullptr, KIND_OPEN); }
    | "-" name                              { $$ = new ATOM(makeNegatedAtom(owned($2).get(), nullptr)); }
    ;

termList
    : term                                  { $$ = new std::vector<TERM>{toTerm($1)}; }
    | termList termSeparator term           { $$ = $1; $$->push_back(toTerm($3)); }
    ;

builtinAtom
    : comparisonOperator twoArguments       { $$ = new ATOM(makeBuiltinAtom($1, std::move(*$2))); delete $2; }
    | "=" twoArguments                      { $$ = new ATOM(makeBuiltinAtom(BUILTIN_EQ, std::move(*$2))); delete $2; }
    | term comparisonOperator term          { $$ = new ATOM(makeBuiltinAtom($2, makeTermList(toTerm($1), toTerm($3)))); }
    | assignedTerm "=" term                 { $$ = new ATOM(makeBuiltinAtom(BUILTIN_EQ, makeTermList(toTerm($1), toTerm($3)))); }
    | "#int" oneArgument {
          requireMaxint();
          $$ = new ATOM(makeBuiltinAtom(BUILTIN_INT, std::move(*$2)));
          delete $2;
      }
    | "#succ" twoArguments {
          requireMaxint();
          $$ = new ATOM(makeBuiltinAtom(BUILTIN_SUCC, std::move(*$2)));
          delete $2;
      }
    | arithmeticOperator threeArguments     { $$ = new ATOM(makeBuiltinAtom($1, std::move(*$2))); delete $2; }
    | assignedTerm "=" term arithmeticOperator term {
          $$ = new ATOM(makeBuiltinAtom($4, makeTermList(toTerm($3), toTerm($5), toTerm($1))));
      }
    | maxintDefinition arithmeticOperator term {
          $$ = new ATOM(makeBuiltinAtom($2, makeTermList(toTerm($1), toTerm($3), maxintResultTerm())));
      }
    ;

aggregateAtom
    : term "<" aggregate                    { $$ = makeAggregateLiteral(toTerm($1), false, std::nullopt, false, $3); }
    | term "<=" aggregate                   { $$ = makeAggregateLiteral(toTerm($1), true, std::nullopt, false, $3); }
    | assignedTerm "=" aggregate            { $$ = makeAggregateLiteral(toTerm($1), true, toTerm($1), true, $3); }
    | term ">=" aggregate                   { $$ = makeAggregateLiteral(std::nullopt, false, toTerm($1), true, $3); }
    | term ">" aggregate                    { $$ = makeAggregateLiteral(std::nullopt, false, toTerm($1), false, $3); }
    | aggregate "<" term                    { $$ = makeAggregateLiteral(std::nullopt, false, toTerm($3), false, $1); }
    | aggregate "<=" term                   { $$ = makeAggregateLiteral(std::nullopt, false, toTerm($3), true, $1); }
    | aggregate "=" term                    { $$ = makeAggregateLiteral(toTerm($3), true, toTerm($3), true, $1); }
    | aggregate ">=" term                   { $$ = makeAggregateLiteral(toTerm($3), true, std::nullopt, false, $1); }
    | aggregate ">" term                    { $$ = makeAggregateLiteral(toTerm($3), false, std::nullopt, false, $1); }
    | term "<" aggregate "<" term           { $$ = makeAggregateLiteral(toTerm($1), false, toTerm($5), false, $3); }
    | term "<" aggregate "<=" term          { $$ = makeAggregateLiteral(toTerm($1), false, toTerm($5), true, $3); }
    | term "<=" aggregate "<" term          { $$ = makeAggregateLiteral(toTerm($1), true, toTerm($5), false, $3); }
    | term "<=" aggregate "<=" term         { $$ = makeAggregateLiteral(toTerm($1), true, toTerm($5), true, $3); }
    ;

comparisonOperator
    : "=="                                  { $$ = BUILTIN_EQ; }
    | "!="                                  { $$ = BUILTIN_NE; }
    | "<"                                   { $$ = BUILTIN_LT; }
    | ">"                                   { $$ = BUILTIN_GT; }
    | "<="                                  { $$ = BUILTIN_LE; }
    | ">="                                  { $$ = BUILTIN_GE; }
    ;

arithmeticOperator
    : "+"                                   { requireMaxint(); $$ = BUILTIN_PLUS; }
    | "*"                                   { requireMaxint(); $$ = BUILTIN_TIMES; }
    ;

aggregate
    : aggregateFunction "{" termList ":" body "}" {
          $$ = new PARSEDAGGREGATE{$1, std::move(*$3), std::move(*$5)};
          delete $3;
          delete $5;
      }
    ;

aggregateFunction
    : "#any"                                { $$ = AGGREGATE_ANY; }
    | "#avg"                                { $$ = AGGREGATE_AVG; }
    | "#count"                              { $$ = AGGREGATE_COUNT; }
    | "#max"                                { $$ = AGGREGATE_MAX; }
    | "#min"                                { $$ = AGGREGATE_MIN; }
    | "#sum"                                { $$ = AGGREGATE_SUM; }
    | "#times"                              { $$ = AGGREGATE_TIMES; }
    ;

oneArgument : "(" term ")"                  { $$ = new std::vector<TERM>{toTerm($2)}; } ;
twoArguments : "(" term termSeparator term ")" { $$ = new std::vector<TERM>{toTerm($2), toTerm($4)}; } ;
threeArguments
    : "(" term termSeparator term termSeparator term ")" {
          $$ = new std::vector<TERM>{toTerm($2), toTerm($4), toTerm($6)};
      }
    ;

term
    : name                                  { $$ = fromTerm(nameTerm(owned($1).get())); }
    | numberTerm
    | "_"                                   { $$ = fromTerm(anonymousVariable()); }
    | maxintTerm
    | "-" term                              { reportInputError("Cannot use true negation for terms"); $$ = $2; }
    ;

assignedTerm
    : name                                  { $$ = fromTerm(nameTerm(owned($1).get())); }
    | numberTerm
    | "_"                                   { $$ = fromTerm(anonymousVariable()); }
    ;

name
    : IDENTIFIER
    | "v"                                   { $$ = strdup("v"); }
    ;

numberTerm : number                         { $$ = fromTerm(integerTerm($1)); } ;
maxintTerm : "#maxint"                      { $$ = fromTerm(maxintValueTerm()); } ;

constantDefinition
    : "#const" name "=" number "."          { defineNamedConstant(owned($2).get(), numberConstantValue($4)); }
    | "#const" name "=" name "."            { auto n = owned($2); defineNamedConstant(n.get(), nameConstantValue(owned($4).get())); }
    ;

%%
