/* Parser of the ".hyp" and ".obs" files: a sequence of ground literals, each
 * ended by ".", and in a hypothesis file optionally followed by its weight in
 * brackets. Each entry is stored the moment it is complete; the parser may
 * have read the next token by then, so the entry carries its own line. There is no error
 * recovery: the first syntax error ends the file (the entries before it stay),
 * and since it is counted the run ends after reading.
 */
%define api.prefix {diagyy}
%define api.token.prefix {DIAG_}
%locations

%code requires {
#include <cstdint>
#include <vector>

#include "model/atom.h"

// A TERM as the parser stack carries it (the stack is copied bytewise).
struct DiagStackTerm {
    int32_t type, value;
};
}

%code {
#include <cstdlib>
#include <memory>

#include "frontends/diagnosis/diagnosis_input.h"
#include "language/terms.h"

// Takes over a text of the scanner.
static std::unique_ptr<char, decltype(&std::free)> owned(char* text) { return {text, &std::free}; }
}

%union {
    char* text;
    DiagStackTerm term;
    std::vector<TERM>* terms;
    ATOM* atom;
    LITERAL* literal;
}

%token <text> NAME 258 INTEGER 259
%token TOOLONG 260 COMMA 261 "," DOT 262 "." LPAREN 263 "(" RPAREN 264 ")" NEGATION 265
%token LBRACKET 266 "[" RBRACKET 267 "]"

%type <text> predicate
%type <term> term
%type <terms> terms
%type <atom> atom
%type <literal> literal

%destructor { std::free($$); } <text>
%destructor { delete $$; } <terms> <atom> <literal>

%%

entries
    : %empty
    | entries literal "."                   { addDiagnosisEntry(std::move(*$2), nullptr, @3.first_line); delete $2; }
    | entries literal "." "[" INTEGER "]"   {
          addDiagnosisEntry(std::move(*$2), owned($5).get(), @5.first_line);
          delete $2;
      }
    ;

literal
    : atom                                  { $$ = new LITERAL(std::move(*$1), false); delete $1; }
    | NEGATION atom                         { $$ = new LITERAL(std::move(*$2), true); delete $2; }
    ;

atom
    : predicate                             { $$ = new ATOM(owned($1).get(), nullptr, KIND_OPEN); makeIDB(*$$); }
    | predicate "(" terms ")"               {
          $$ = new ATOM(owned($1).get(), $3, KIND_OPEN);
          delete $3;
          makeIDB(*$$);
      }
    ;

predicate : NAME ;

terms
    : term                                  { $$ = new std::vector<TERM>{TERM{$1.type, $1.value}}; }
    | terms "," term                        { $$ = $1; $$->push_back(TERM{$3.type, $3.value}); }
    ;

term
    : NAME                                  {
          TERM t = TERM::constant((int32_t)CONSTANTS::add(owned($1).get()));
          $$ = DiagStackTerm{t.type, t.value};
      }
    | INTEGER                               {
          // At most nine digits: the value fits, leading zeros are allowed.
          int number = (int)std::strtol(owned($1).get(), nullptr, 10);
          if (number > largestInteger) largestInteger = number;
          TERM t = TERM::integer(number);
          $$ = DiagStackTerm{t.type, t.value};
      }
    ;
