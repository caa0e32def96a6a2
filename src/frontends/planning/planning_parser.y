/* Parser of the planning languages Q and C.
 *
 * Each declaration and statement is registered as soon as it is complete
 * (statements.h); language C (-FPc) rejects some constructs and expands
 * declarations and "inertial" and "default" differently. The empty marker
 * rules set the parser state that the registration of the following list
 * reads. A syntax error is reported once; the error production then takes
 * every further token up to the end of the file, so the rest is skipped.
 */
%define api.prefix {planyy}
%define api.token.prefix {PLANTOK_}

%code requires {
#include "frontends/planning/statements.h"

// The if-list and after-list of a statement (empty: not given).
struct PlanConditions {
    PlanLiteralList ifList, afterList;
};
}

%code {
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "model/settings.h"
#include "frontends/planning/planning_input.h"
#include "language/parse_error.h"
#include "language/terms.h"

// "time" is a term only in the where list of a costs declaration.
static bool timeAllowed = false;

static void report(const char* message) { reportInputError(message); }

// Takes over a text of the scanner or of an action.
static std::string taken(char* text) {
    std::string result(text);
    std::free(text);
    return result;
}

static char* copied(const std::string& text) { return strdup(text.c_str()); }

static const PlanLiteralList* orNull(const PlanLiteralList& list) { return list.empty() ? nullptr : &list; }

static PLANLITERAL* builtin(const char* name, PLANARGUMENTS* arguments) {
    PLANLITERAL* literal = new PLANLITERAL{false, name, std::move(*arguments)};
    delete arguments;
    return literal;
}

static void addRuleWith(const PLANLITERAL* head, const PlanLiteralList& ifList, const PlanLiteralList& afterList,
                        bool executableOrTotal) {
    addPlanRule(head, orNull(ifList), orNull(afterList), executableOrTotal);
}

// "nonexecutable A if B": a transition that A and B together forbid.
static void registerNonexecutable(const PlanLiteralList& actions, const PlanConditions& conditions) {
    if (!conditions.afterList.empty()) report("No after part allowed in nonexecutable statements");
    PlanLiteralList after = conditions.ifList;
    for (const PLANBODYLITERAL& literal : actions) {
        if (literal.defaultNegation)
            report("Negation as failure not allowed for A in rule: nonexecutable A if B");
        else if (!isAction(literal.literal.name))
            report("Only actions allowed for A in rule: nonexecutable A if B");
        after.push_back(literal);
    }
    addRuleWith(nullptr, {}, after, false);
}

static void registerExecutable(const PLANLITERAL& action, const PlanConditions& conditions) {
    if (planningLanguageC())
        report("Executable not allowed in Frontend -FPc");
    else if (!isAction(action.name))
        report("Only actions allowed for A in rule: executable A if B");
    if (!conditions.afterList.empty()) report("No after part allowed in executable statements");
    bool initial = inInitialSection;
    inInitialSection = false;
    addRuleWith(&action, conditions.ifList, {}, true);
    inInitialSection = initial;
}

// "inertial L if B after C": each L keeps its value unless caused otherwise,
// one rule per literal with only its own added literals.
static void registerInertial(const PlanLiteralList& literals, const PlanConditions& conditions) {
    if ((!conditions.ifList.empty() || !conditions.afterList.empty()) && planningLanguageC())
        report("inertial ... if... after ... not allowed in Frontend -FPc");
    for (const PLANBODYLITERAL& literal : literals) {
        if (literal.defaultNegation) report("Negation as failure not allowed for A in rule: inertial A if B after C");
        PlanLiteralList ifList = conditions.ifList;
        if (planningLanguageC()) {
            ifList.push_back(literal);
        } else {
            PLANBODYLITERAL complement{true, literal.literal};
            complement.literal.trueNegation = !complement.literal.trueNegation;
            ifList.push_back(std::move(complement));
        }
        PlanLiteralList afterList = conditions.afterList;
        afterList.push_back(literal);
        addRuleWith(&literal.literal, ifList, afterList, false);
    }
}

static void registerTotal(const PLANLITERAL& fluent, const PlanConditions& conditions) {
    if (fluent.trueNegation) report("True negation not allowed for A in rule: total A if B after C");
    if (planningLanguageC())
        report("Total not allowed in Frontend -FPc");
    else if (!isFluent(fluent.name))
        report("Only fluents allowed for A in rule: total A if B");
    addRuleWith(&fluent, conditions.ifList, conditions.afterList, true);
}

// "default L": L holds unless its complement is known (language Q), or
// whenever it is consistent to assume it (language C).
static void registerDefault(const PlanLiteralList& literals) {
    for (const PLANBODYLITERAL& literal : literals) {
        if (literal.defaultNegation) report("Negation as failure not allowed for A in rule: default A");
        PLANBODYLITERAL condition = literal;
        if (!planningLanguageC()) {
            condition.defaultNegation = !condition.defaultNegation;
            condition.literal.trueNegation = !condition.literal.trueNegation;
        }
        addRuleWith(&literal.literal, {condition}, {}, false);
    }
}

static void registerDeclaration(const PLANLITERAL& literal, const PlanLiteralList* requiresList) {
    const PlanLiteralList* list = requiresList && !requiresList->empty() ? requiresList : nullptr;
    addPlanDeclaration(literal, list, nullptr, nullptr);
    // In language C a fluent is total in the initial state, an action at
    // every step.
    if (planningLanguageC()) {
        inInitialSection = declaringFluents;
        addPlanRule(&literal, list, nullptr, true);
    }
}

static void writeGoal(std::ostream& out, const PlanLiteralList& goal, int length) {
    printPlanLiterals(out, goal) << "? (" << length << ")";
}

// A later goal replaces an earlier one, with a warning. The shown lengths
// are -planlength's when it is given.
static void setGoal(PlanLiteralList* goal, bool withLength, int length) {
    PlanLiteralList newGoal;
    if (goal) newGoal = std::move(*goal);
    delete goal;
    if (!planGoal.empty()) {
        int newShown = planlength >= 0 ? planlength : withLength ? length : 0;
        int oldShown = planlength >= 0 ? planlength : std::max(goalLength, 0);
        std::cout.flush();
        std::cerr << "Warning: goal: ";
        writeGoal(std::cerr, newGoal, newShown);
        std::cerr << (withLength ? " replaces goal: " : " replaces goal:");
        writeGoal(std::cerr, planGoal, oldShown);
        std::cerr << "\n";
    }
    if (!withLength)
        goalLength = -1;
    else if (planlength < 0)
        goalLength = length;
    planGoal = std::move(newGoal);
}
}

%union {
    char* text;
    int number;
    PLANLITERAL* literal;
    PLANBODYLITERAL* bodyLiteral;
    PlanLiteralList* list;
    PLANARGUMENTS* terms;
    PlanConditions* conditions;
}

%token <text> IDENTIFIER 258 NUMBER 259
%token ERROR 260
%token COMMA 262 "," DOT 263 "." COLON 264 ":"
%token PLUS 266 "+" TIMES 267 "*" ASSIGN 268 "=" BAR 269 "|" QUERY 270 "?"
%token ANONYMOUS 273 "_" LPAREN 274 "(" RPAREN 275 ")"
%token EQ 276 "==" NE 277 "!=" LT 278 "<" GT 279 ">" LE 280 "<=" GE 281 ">="
%token INT 282 "#int" SUCC 283 "#succ" MINUS 284 "-" NOT 285 "not" MAXINT 286 "#maxint"
%token CAUSED 287 "caused" IF 288 "if" AFTER 289 "after" ACTIONS 290 "actions" FLUENTS 291 "fluents"
%token NONEXECUTABLE 292 "nonexecutable" EXECUTABLE 293 "executable" FORBIDDEN 294 "forbidden"
%token INERTIAL 295 "inertial" DEFAULT 296 "default" ALWAYS 297 "always" REQUIRES 298 "requires"
%token COSTS 299 "costs" WHERE 300 "where" NOCONCURRENCY 301 "noConcurrency" SECUREPLAN 302 "securePlan"
%token INITIALLY 303 "initially" TOTAL 304 "total" GOAL 305 "goal" FALSE 306 "false" TIME 307 "time"

%type <text> identifier term costValue costSpec comparisonOperator arithmeticOperator
%type <number> integer number
%type <literal> atom literal builtinLiteral causedHead
%type <bodyLiteral> bodyLiteral
%type <list> literalList requiresPart wherePart
%type <terms> termList oneTermArgument twoTermArguments threeTermArguments
%type <conditions> conditions

%destructor { std::free($$); } <text>
%destructor { delete $$; } <literal> <bodyLiteral> <list> <terms> <conditions>

%%

planFile
    : sectionList
    | error                                 { ++parseErrorCount; }
    ;

sectionList
    : %empty
    | sectionList declarationSection
    | sectionList programSection
    ;

actionsMark : %empty                        { declaringFluents = false; } ;
fluentsMark : %empty                        { declaringFluents = true; } ;

declarationSection
    : "actions" actionsMark ":" declarationList
    | "fluents" fluentsMark ":" declarationList
    ;

declarationList
    : declaration
    | declarationList declaration
    ;

costsBegin : %empty                         { timeAllowed = true; } ;
costsEnd : %empty                           { timeAllowed = false; } ;

declaration
    : literal requiresPart "."              { registerDeclaration(*$1, $2); delete $1; delete $2; }
    | literal requiresPart "costs" costSpec costsBegin wherePart costsEnd "." {
          if (planningLanguageC()) report("Costs not allowed inPlanning Language C");
          std::string costs = taken($4);
          addPlanDeclaration(*$1, $2, &costs, $6);
          delete $1;
          delete $2;
          delete $6;
      }
    ;

requiresPart
    : %empty                                { $$ = nullptr; }
    | "requires" literalList                { $$ = $2; }
    ;

wherePart
    : %empty                                { $$ = nullptr; }
    | "where" literalList                   { $$ = $2; }
    ;

costSpec
    : costValue                             { costsUsed = true; $$ = copied(taken($1) + ":1"); }
    | costValue ":" costValue {
          costsUsed = true;
          costLevelsUsed = true;
          $$ = copied(taken($1) + ":" + taken($3));
      }
    ;

costValue
    : "time"                                { $$ = copied("T$1"); }
    | integer                               { $$ = copied(std::to_string($1)); }
    | identifier {
          if (!std::isupper((unsigned char)$1[0]))
              report("Action costs or cost levels should be 'time', a number, or a variable");
          $$ = $1;
      }
    ;

initiallyMark : %empty                      { inInitialSection = true; } ;
alwaysMark : %empty                         { inInitialSection = false; } ;

programSection
    : "initially" initiallyMark ":" statementList
    | "always" alwaysMark ":" statementList
    | "goal" ":" goalQuery
    ;

statementList
    : statement "."
    | statementList statement "."
    ;

causedHead
    : literal
    | "false"                               { $$ = nullptr; }
    ;

conditions
    : %empty                                { $$ = new PlanConditions; }
    | "if" literalList {
          $$ = new PlanConditions;
          if ($2) $$->ifList = std::move(*$2);
          delete $2;
      }
    | "after" literalList {
          $$ = new PlanConditions;
          if ($2) $$->afterList = std::move(*$2);
          delete $2;
      }
    | "if" literalList "after" literalList {
          $$ = new PlanConditions;
          if ($2) $$->ifList = std::move(*$2);
          if ($4) $$->afterList = std::move(*$4);
          delete $2;
          delete $4;
      }
    ;

statement
    : "caused" causedHead conditions        { addRuleWith($2, $3->ifList, $3->afterList, false); delete $2; delete $3; }
    | literal                               { addPlanRule($1, nullptr, nullptr, false); delete $1; }
    | "nonexecutable" literalList conditions {
          registerNonexecutable($2 ? *$2 : PlanLiteralList(), *$3);
          delete $2;
          delete $3;
      }
    | "forbidden" literalList               { addPlanRule(nullptr, $2, nullptr, false); delete $2; }
    | "forbidden" literalList "after" literalList {
          addPlanRule(nullptr, $2, $4, false);
          delete $2;
          delete $4;
      }
    | "executable" literal conditions       { registerExecutable(*$2, *$3); delete $2; delete $3; }
    | "inertial" literalList conditions {
          registerInertial($2 ? *$2 : PlanLiteralList(), *$3);
          delete $2;
          delete $3;
      }
    | "total" literal conditions            { registerTotal(*$2, *$3); delete $2; delete $3; }
    | "default" literalList                 { registerDefault($2 ? *$2 : PlanLiteralList()); delete $2; }
    | "noConcurrency" {
          if (planminactions == 0 && planmaxactions == 0) planmaxactions = 1;
      }
    | "securePlan" {
          if (planningLanguageC()) report("Secure Planning not allowed in Frontend -FPc");
          if (!(planningMode & PLANNING_OPTIMISTIC)) planningMode |= PLANNING_SECURE;
      }
    ;

atom
    : identifier                            { $$ = new PLANLITERAL{false, taken($1), {}}; }
    | "-" identifier                        { $$ = new PLANLITERAL{true, taken($2), {}}; }
    ;

integer
    : number {
          if (maxint != -1 && $1 > maxint) report("number outside of given integer range");
          $$ = $1;
      }
    | "#maxint" {
          if (maxint == -1) report("#maxint used but no upper integer bound (option -N) given");
          $$ = maxint;
      }
    ;

number
    : NUMBER {
          $$ = (int)std::strtoul($1, nullptr, 10);
          std::free($1);
          if ($$ > largestInteger) largestInteger = $$;
      }
    ;

literalList
    : %empty                                { $$ = nullptr; }
    | bodyLiteral                           { $$ = new PlanLiteralList{std::move(*$1)}; delete $1; }
    | literalList "," bodyLiteral {
          $$ = $1 ? $1 : new PlanLiteralList;
          $$->push_back(std::move(*$3));
          delete $3;
      }
    ;

bodyLiteral
    : literal                               { $$ = new PLANBODYLITERAL{false, std::move(*$1)}; delete $1; }
    | "not" literal {
          if (planningLanguageC()) report("Negation as failure not allowed in Planning Language C");
          $$ = new PLANBODYLITERAL{true, std::move(*$2)};
          delete $2;
      }
    | builtinLiteral                        { $$ = new PLANBODYLITERAL{false, std::move(*$1)}; delete $1; }
    ;

goalQuery
    : literalList "?" "(" number ")"        { setGoal($1, true, $4); }
    | literalList "?"                       { setGoal($1, false, 0); }
    ;

literal
    : atom
    | identifier "(" termList ")" {
          $$ = new PLANLITERAL{false, taken($1), std::move(*$3)};
          delete $3;
      }
    | "-" identifier "(" termList ")" {
          $$ = new PLANLITERAL{true, taken($2), std::move(*$4)};
          delete $4;
      }
    ;

builtinLiteral
    : "#int" oneTermArgument                { $$ = builtin("#int", $2); }
    | "#succ" twoTermArguments              { $$ = builtin("#succ", $2); }
    | comparisonOperator twoTermArguments   { $$ = builtin(taken($1).c_str(), $2); }
    | term comparisonOperator term {
          $$ = builtin(taken($2).c_str(), new PLANARGUMENTS{taken($1), taken($3)});
      }
    | arithmeticOperator threeTermArguments { $$ = builtin(taken($1).c_str(), $2); }
    | term "=" term arithmeticOperator term {
          std::string result = taken($1), left = taken($3), right = taken($5);
          $$ = builtin(taken($4).c_str(), new PLANARGUMENTS{left, right, result});
      }
    ;

termList
    : term                                  { $$ = new PLANARGUMENTS{taken($1)}; }
    | termList "," term                     { $$ = $1; $$->push_back(taken($3)); }
    ;

oneTermArgument
    : "(" term ")"                          { $$ = new PLANARGUMENTS{taken($2)}; }
    ;

comparisonOperator
    : "=="                                  { $$ = copied("=="); }
    | "!="                                  { $$ = copied("!="); }
    | "<"                                   { $$ = copied("<"); }
    | ">"                                   { $$ = copied(">"); }
    | "<="                                  { $$ = copied("<="); }
    | ">="                                  { $$ = copied(">="); }
    ;

twoTermArguments
    : "(" term "," term ")" {
          std::string first = taken($2);
          $$ = new PLANARGUMENTS{first, taken($4)};
      }
    ;

arithmeticOperator
    : "+"                                   { $$ = copied("+"); }
    | "*"                                   { $$ = copied("*"); }
    ;

threeTermArguments
    : "(" term "," term "," term ")" {
          std::string first = taken($2), second = taken($4);
          $$ = new PLANARGUMENTS{first, second, taken($6)};
      }
    ;

identifier
    : IDENTIFIER
    ;

term
    : identifier
    | integer                               { $$ = copied(std::to_string($1)); }
    | "_"                                   { $$ = copied("_"); }
    | "time" {
          if (!timeAllowed) report("Keyword 'time' not allowed here");
          $$ = copied("T$1");
      }
    ;

%%

void parsePlanFile(FILE* file) {
    startPlanInput(file);
    planyyparse();
}

int planyyerror(const char* message) { return parseError(message); }
