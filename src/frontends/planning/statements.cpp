/*
 * Checks and stores the statements and declarations of a planning problem, and writes them back as
 * planning text. Declarations enter names into the two tables; the rule check and the printer look
 * names up there to tell fluents from actions, so a fluent has to be declared before a rule causes
 * it. The flags declaringFluents and inInitialSection steer how the next record is checked and,
 * for declarations, which table takes the name.
 */
#include "frontends/planning/statements.h"

#include <cctype>

#include "language/parse_error.h"
#include "model/settings.h"

PlanNameTable fluentTable, actionTable;
std::vector<PLANSTATEMENT> planDeclarations, planRules;
unsigned maxActionArity = 0;
bool costsUsed = false, costLevelsUsed = false;
PlanLiteralList planGoal;
int goalLength = -1;
bool declaringFluents = false, inInitialSection = false;

// A name already present keeps its number and its first arity; the new arity is ignored. The next
// number is the size of names_, so names_ and arities_ must grow together for name() and arity()
// to index them by it.
unsigned PlanNameTable::add(std::string_view name, unsigned arity) {
    auto found = numbers_.find(name);
    if (found != numbers_.end()) return found->second;
    unsigned number = (unsigned)names_.size();
    numbers_.emplace(std::string(name), number);
    names_.emplace_back(name);
    arities_.push_back(arity);
    return number;
}

long PlanNameTable::find(std::string_view name) const {
    auto found = numbers_.find(name);
    return found == numbers_.end() ? -1 : (long)found->second;
}

NameLookup lookupName(const PlanNameTable& table, std::string_view name) {
    long number = table.find(name);
    return number < 0 ? NameLookup{0, false} : NameLookup{(unsigned)number, true};
}

bool isFluent(std::string_view name) {
    return lookupName(fluentTable, name).found;
}
bool isAction(std::string_view name) {
    return lookupName(actionTable, name).found;
}
bool planningLanguageC() {
    return frontEndState == FRONTEND_PLAN_C;
}

void addPlanRule(const PLANLITERAL* head, const PlanLiteralList* ifPart, const PlanLiteralList* afterPart,
                 bool executableOrTotal) {
    if (!head && !ifPart && !afterPart) reportInputError("Empty rules not allowed");
    if (inInitialSection && afterPart) reportInputError("No dynamic rules allowed in initial section");
    // An "executable" statement has an action as its head, so only plain heads are tested here.
    if (head && !executableOrTotal && !isFluent(head->name)) reportInputError("Only fluents can be caused");
    PLANSTATEMENT statement;
    statement.initialSection = inInitialSection;
    statement.executableOrTotal = executableOrTotal;
    // Absent parts leave the head unset and the lists empty, which is how printPlanStatement
    // recognises them.
    if (head) statement.head = *head;
    if (ifPart) statement.ifPart = *ifPart;
    if (afterPart) statement.afterPart = *afterPart;
    planRules.push_back(std::move(statement));
}

void addPlanDeclaration(const PLANLITERAL& literal, const PlanLiteralList* requiresList,
                        const std::string* costs, const PlanLiteralList* where) {
    if (costs && declaringFluents) reportInputError("Costs not allowed for fluents");
    // Digits, "_" and quoted names fail this test too. The cast keeps isupper defined for bytes
    // that are negative as plain char.
    for (const std::string& argument : literal.arguments)
        if (!std::isupper((unsigned char)argument[0]))
            reportInputError("Only variables allowed in action/fluent declaration");
    // This has to precede the add calls below, or each new name would find itself in a table.
    if (isFluent(literal.name) || isAction(literal.name))
        reportInputError("Action/Fluent name already in use");
    unsigned arguments = (unsigned)literal.arguments.size();
    if (declaringFluents) {
        // The extra argument is the time step: on(B,L) is entered with arity 3.
        fluentTable.add(literal.name, arguments + 1);
    } else {
        actionTable.add(literal.name, arguments + 1);
        // Leaves out the time step: after actions with 2 and 1 arguments the value is 2, although
        // the table holds arities 3 and 2.
        if (arguments > maxActionArity) maxActionArity = arguments;
    }
    PLANSTATEMENT declaration;
    declaration.isDeclaration = true;
    if (costs) declaration.costs = *costs;
    declaration.head = literal;
    if (requiresList) declaration.ifPart = *requiresList;
    if (where) declaration.afterPart = *where;
    planDeclarations.push_back(std::move(declaration));
}

std::ostream& printPlanLiteral(std::ostream& out, const PLANLITERAL& literal) {
    if (literal.trueNegation) out << '-';
    out << literal.name;
    if (!literal.arguments.empty()) {
        out << '(';
        for (size_t i = 0; i < literal.arguments.size(); ++i) out << (i ? "," : "") << literal.arguments[i];
        out << ')';
    }
    return out;
}

std::ostream& printPlanLiterals(std::ostream& out, const PlanLiteralList& literals) {
    for (size_t i = 0; i < literals.size(); ++i) {
        if (i) out << ',';
        if (literals[i].defaultNegation) out << "not ";
        printPlanLiteral(out, literals[i].literal);
    }
    return out;
}

std::ostream& printPlanStatement(std::ostream& out, const PLANSTATEMENT& statement) {
    const PLANLITERAL* head = statement.head ? &*statement.head : nullptr;
    // The record does not store whether its head is a fluent or an action, so the keyword comes
    // from a lookup at print time.
    if (statement.isDeclaration)
        out << (head && isFluent(head->name) ? "fluents: " : "actions: ");
    else if (!head)
        out << "caused false";
    else if (statement.executableOrTotal)
        out << (isFluent(head->name) ? "total " : "executable ");
    else
        out << "caused ";
    if (head) printPlanLiteral(out, *head);
    if (!statement.ifPart.empty())
        printPlanLiterals(out << (statement.isDeclaration ? " requires " : " if "), statement.ifPart);
    if (statement.isDeclaration && statement.costs) {
        const std::string& costs = *statement.costs;
        // Costs "3:2" print as 3:2 when costLevelsUsed is set and as 3 otherwise. Without a colon,
        // find gives npos and substr keeps the whole text.
        out << " costs " << (costLevelsUsed ? costs : costs.substr(0, costs.find(':')));
    }
    if (!statement.afterPart.empty())
        printPlanLiterals(out << (statement.isDeclaration ? " where " : " after "), statement.afterPart);
    return out << '.';
}
