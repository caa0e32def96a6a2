// Statement translation: requirements, time terms and the rule text.
//
// A statement takes over the requires lists of the fluents and actions it
// uses where the rule would otherwise lack them: its head, the fluents under
// "not" in its if-part (every fluent there in language C when it has a
// head), and the fluents and actions under "not" in its after-part. Head
// arguments of the declaration are replaced by the literal's arguments; the
// other variables of a requires list are local to it and get names of their
// own, unique in the statement.
#include <cctype>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "frontends/planning/translation.h"
#include "language/rule_input.h"
#include "model/exit.h"
#include "model/settings.h"

namespace {

constexpr std::string_view EXEC_PREFIX = "$exec_";

bool startsUpperCase(const std::string& text) {
    return !text.empty() && std::isupper((unsigned char)text[0]);
}

// The declaration of a fluent or action; "$exec_a" stands for a.
const PLANSTATEMENT* declarationOf(std::string_view name) {
    if (name.starts_with(EXEC_PREFIX)) name.remove_prefix(EXEC_PREFIX.size());
    for (const PLANSTATEMENT& declaration : planDeclarations)
        if (declaration.head && declaration.head->name == name) return &declaration;
    return nullptr;
}

// Names for the local variables of requires lists. A variable A of the
// requirements of literal P is named A, "_", P's name and P's arguments; when
// that text is already used in the statement, "_" and the first number that
// makes it unused follow. The same (P, A) always gets the same name.
class RequirementNames {
  public:
    explicit RequirementNames(const PLANSTATEMENT& statement) {
        if (statement.head) use(*statement.head);
        for (const PLANBODYLITERAL& literal : statement.ifPart) use(literal.literal);
        for (const PLANBODYLITERAL& literal : statement.afterPart) use(literal.literal);
    }

    std::string nameFor(const PLANLITERAL& user, const std::string& variable) {
        std::string text = user.name;
        for (const std::string& argument : user.arguments) text += argument;
        std::string key = variable + '\0' + user.name + '(';
        for (const std::string& argument : user.arguments) key += argument + '\0';
        auto known = names_.find(key);
        if (known != names_.end()) return known->second;
        std::string name = variable + "_" + text;
        for (unsigned suffix = 1; used_.count(name); ++suffix)
            name = variable + "_" + text + "_" + std::to_string(suffix);
        used_.insert(name);
        names_.emplace(std::move(key), name);
        return name;
    }

  private:
    void use(const PLANLITERAL& literal) { used_.insert(literal.arguments.begin(), literal.arguments.end()); }

    std::set<std::string> used_;
    std::map<std::string, std::string> names_;
};

bool isTimed(const std::string& name) {
    return isAction(name) || isFluent(name);
}

}  // namespace

void PLANSTATEMENT::addRequirements() {
    std::vector<PLANLITERAL> users;
    if (head) users.push_back(*head);
    const bool everyFluent = head && planningLanguageC();
    for (const PLANBODYLITERAL& literal : ifPart)
        if (isFluent(literal.literal.name) && (literal.defaultNegation || everyFluent))
            users.push_back(literal.literal);
    for (const PLANBODYLITERAL& literal : afterPart)
        if (isTimed(literal.literal.name) && literal.defaultNegation) users.push_back(literal.literal);

    RequirementNames names(*this);
    for (const PLANLITERAL& user : users) {
        const PLANSTATEMENT* declaration = declarationOf(user.name);
        if (!declaration) continue;
        const PLANARGUMENTS& declared = declaration->head->arguments;
        const size_t shared = std::min(declared.size(), user.arguments.size());
        for (const PLANBODYLITERAL& requirement : declaration->ifPart) {
            PLANBODYLITERAL added = requirement;
            for (std::string& argument : added.literal.arguments) {
                size_t position = 0;
                while (position < shared && declared[position] != argument) ++position;
                if (position < shared)
                    argument = user.arguments[position];
                else if (startsUpperCase(argument))
                    argument = names.nameFor(user, argument);
            }
            ifPart.push_back(std::move(added));
        }
    }
}

bool PLANSTATEMENT::writeRule(std::string& text) {
    const std::string now = initialSection ? "0" : "T$1";
    std::ostringstream headText, body;
    bool actionStatement = false;
    if (head) {
        actionStatement = isAction(head->name) || head->name.starts_with(EXEC_PREFIX);
        head->arguments.push_back(now);
        printPlanLiteral(headText, *head);
        if (executableOrTotal) {
            PLANLITERAL complement = *head;
            complement.trueNegation = !complement.trueNegation;
            printPlanLiteral(headText << " v ", complement);
        }
    }
    for (PLANBODYLITERAL& literal : ifPart) {
        if (!isTimed(literal.literal.name)) continue;
        if (isAction(literal.literal.name) && !actionStatement) return false;
        if (planningLanguageC() && head) {
            literal.defaultNegation = !literal.defaultNegation;
            literal.literal.trueNegation = !literal.literal.trueNegation;
        }
        literal.literal.arguments.push_back(now);
    }
    printPlanLiterals(body, ifPart);
    for (PLANBODYLITERAL& literal : afterPart)
        if (isTimed(literal.literal.name) || literal.literal.name.starts_with(EXEC_PREFIX))
            literal.literal.arguments.push_back("T$");
    if (!ifPart.empty() && !afterPart.empty()) body << ", ";
    printPlanLiterals(body, afterPart);

    if (!ifPart.empty() || !afterPart.empty()) body << ", ";
    if (!afterPart.empty())
        body << "$nexttime(T$," << now << ")";
    else if (actionStatement)
        body << "$actiontime(" << now << ")";
    else if (head || !ifPart.empty())
        body << "$time(" << now << ")";

    // A statement that only forbids a transition derives "$abs" (the plan
    // is then not secure) unless optimistic plans are asked for.
    if (!head && ifPart.empty() && !(planningMode & PLANNING_OPTIMISTIC)) headText << "$abs";
    text = headText.str() + " :- " + body.str() + ".";
    return true;
}

void PLANSTATEMENT::translate() {
    const PLANSTATEMENT original = *this;
    std::string text;
    if (!writeRule(text)) endWithError("Actions must not be used in the if-part of causation rules.");
    std::ostringstream stream;
    stream << text;
    if (!parseProgramText(stream)) {
        std::ostringstream statement;
        printPlanStatement(statement, original);
        endWithError("Error while translating rule:\n   ", statement.str());
    }
}
