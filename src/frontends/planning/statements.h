// The records of a planning problem as the planning parser registers them:
// literals, statements and declarations, the two name tables of declared
// fluents and actions, and the printers that write them back in planning
// syntax for messages.
//
//   PLANLITERAL      a name with its argument texts; built-ins are named by
//                    their operator ("<", "#int", "+", ...).
//   PLANSTATEMENT    one record for statements (head, if-part, after-part)
//                    and declarations (head, requires list, costs, where list).
//   fluentTable, actionTable   declared names, numbered in order of
//                    declaration, arity = declared arguments + 1 (the time).
//   addPlanRule, addPlanDeclaration   check (reports are counted) and append
//                    a copy to planRules / planDeclarations; a statement that
//                    fails a check is still appended.
//
// The translation into rules (translation.h) reads and extends these lists.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The argument texts of a literal: names (quoted ones with their quotes),
// decimal digits, "_", or "T$1" for the keyword "time". Empty: no parentheses.
using PLANARGUMENTS = std::vector<std::string>;

struct PLANLITERAL {
    bool trueNegation = false;
    std::string name;
    PLANARGUMENTS arguments;
};

struct PLANBODYLITERAL {
    bool defaultNegation = false;
    PLANLITERAL literal;
};

using PlanLiteralList = std::vector<PLANBODYLITERAL>;

struct PLANSTATEMENT {
    bool initialSection = false;
    // "executable" or "total": the head becomes the literal or its complement.
    bool executableOrTotal = false;
    bool isDeclaration = false;
    // Declarations only: cost value, ":", level.
    std::optional<std::string> costs;
    // None for "caused false" and for statements that only forbid.
    std::optional<PLANLITERAL> head;
    // Statements: the if-part and the after-part. Declarations: the requires
    // list and the where list. Empty: no such part.
    PlanLiteralList ifPart;
    PlanLiteralList afterPart;

    // Appends the requires lists of the declarations of the fluents and
    // actions whose requirements the statement takes over (translation.cpp).
    void addRequirements();
    // Adds the time terms and writes the rule text (translation.cpp).
    // False, with the text unfinished, when an action stands in the if-part
    // of a statement whose head is no action.
    bool writeRule(std::string& text);
    // writeRule and parse; ends the run on a failure.
    void translate();
};

// Names to dense numbers in order of first registration, with arities.
class PlanNameTable {
  public:
    // Registers the name unless present; returns its number.
    unsigned add(std::string_view name, unsigned arity);
    // The number of a name, or -1 when it is not registered.
    long find(std::string_view name) const;
    unsigned count() const { return (unsigned)names_.size(); }
    const std::string& name(unsigned number) const { return names_[number]; }
    unsigned arity(unsigned number) const { return arities_[number]; }

  private:
    std::map<std::string, unsigned, std::less<>> numbers_;
    std::vector<std::string> names_;
    std::vector<unsigned> arities_;
};

struct NameLookup {
    unsigned number;  // 0 when not found
    bool found;
};
NameLookup lookupName(const PlanNameTable& table, std::string_view name);

extern PlanNameTable fluentTable, actionTable;
extern std::vector<PLANSTATEMENT> planDeclarations, planRules;
// The most arguments any action is declared with.
extern unsigned maxActionArity;
// Some declaration has costs / some costs part gives a level.
extern bool costsUsed, costLevelsUsed;
// The last goal read (empty: none) and its plan length (-1: none given).
extern PlanLiteralList planGoal;
extern int goalLength;
// Parser state the registration reads: the declaration section is a
// "fluents" section; the program section is an "initially" section.
extern bool declaringFluents, inInitialSection;

bool isFluent(std::string_view name);
bool isAction(std::string_view name);
// The front end reads language C (-FPc) rather than Q.
bool planningLanguageC();

void addPlanRule(const PLANLITERAL* head, const PlanLiteralList* ifPart, const PlanLiteralList* afterPart,
                 bool executableOrTotal);
void addPlanDeclaration(const PLANLITERAL& literal, const PlanLiteralList* requiresList,
                        const std::string* costs, const PlanLiteralList* where);

// "-" for true negation, the name, and "(" arguments ")" when there are any.
std::ostream& printPlanLiteral(std::ostream& out, const PLANLITERAL& literal);
// Body literals joined by ",", each after "not " when default-negated.
std::ostream& printPlanLiterals(std::ostream& out, const PlanLiteralList& literals);
// The statement or declaration in planning syntax, ending in ".".
std::ostream& printPlanStatement(std::ostream& out, const PLANSTATEMENT& statement);
