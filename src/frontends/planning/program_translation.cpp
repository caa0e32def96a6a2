// The translation of a whole planning problem, in this order: checks of the
// background knowledge, the costs of actions, the split of executability
// conditions that depend on each other in a cycle, the statements, the bounds
// on actions per step, the plan length, the time facts and the goal.
#include <cctype>
#include <iostream>
#include <sstream>

#include "frontends/planning/translation.h"
#include "language/parse_error.h"
#include "language/registration.h"
#include "language/rule_input.h"
#include "language/safety.h"
#include "language/terms.h"
#include "model/atomstore.h"
#include "model/depgraph.h"
#include "model/exit.h"
#include "model/ground.h"
#include "model/settings.h"

namespace {

void warn(const char* message) {
    // Flushing standard output first keeps the warning behind the text already written.
    std::cout.flush();
    std::cerr << message << "\n";
}

// An upper-case first letter marks a variable. The cast is needed because isupper is undefined for
// negative char values.
bool startsUpperCase(const std::string& text) {
    return !text.empty() && std::isupper((unsigned char)text[0]);
}

bool bodyHasAggregate(const CONJUNCTION& body) {
    for (const LITERAL& literal : body)
        if (PREDICATES::kind(literal.atom.predicate) == KIND_AGGREGATE) return true;
    return false;
}

// Must run before any statement is translated: translateCosts adds weak constraints of its own,
// and translated rules bring fluent and action names into the predicate table, so both kinds of
// test would then hit the planner's own output.
void checkBackgroundKnowledge() {
    if (!weakConstraints.empty()) endWithError("Background knowledge must not contain weak constraints.");
    for (const RULE& rule : IDB)
        if (rule.body && bodyHasAggregate(*rule.body))
            endWithError("Background knowledge must not contain aggregates.");
    for (const CONSTRAINT& constraint : constraints)
        if (bodyHasAggregate(constraint.body))
            endWithError("Background knowledge must not contain aggregates.");

    static const std::vector<CONSTRAINT> noConstraints;
    // The graph gets an empty constraint list, so only the rules decide whether the warning
    // appears. It is given once, for the first component with a negative or head edge inside it.
    const ProgramGraph graph(IDB, noConstraints, DepGraphBase::NAMES_ONLY | DepGraphBase::WITH_NEGATIONS);
    for (uint32_t c = 0; c < graph.componentCount(); ++c)
        if (graph.hasNegativeEdge(c) || graph.hasHeadEdge(c)) {
            warn("Warning: Background knowledge is either unstratified or includes disjunction.");
            break;
        }

    for (unsigned f = 0; f < fluentTable.count(); ++f)
        if (PREDICATES::find(fluentTable.name(f)) >= 0)
            endWithError("Predicate names used in the background knowledge can not be used as fluent names.");
    for (unsigned a = 0; a < actionTable.count(); ++a)
        if (PREDICATES::find(actionTable.name(a)) >= 0)
            endWithError("Predicate names used in the background knowledge can not be used as action names.");
}

// The requires or where literals of a cost rule; fluents and actions take the
// action's step.
void writeCostConditions(std::ostream& out, const PlanLiteralList& literals) {
    // The time goes into a copy, because the declaration itself must keep its arguments. Literals
    // that are neither fluents nor actions stay without a time.
    PlanLiteralList timed = literals;
    for (PLANBODYLITERAL& literal : timed)
        if (isFluent(literal.literal.name) || isAction(literal.literal.name))
            literal.literal.arguments.push_back("T$");
    printPlanLiterals(out << ", ", timed);
}

void translateCosts() {
    for (const PLANSTATEMENT& declaration : planDeclarations) {
        if (!declaration.costs) continue;
        const CostTexts texts = costTexts(declaration);
        std::ostringstream text;
        text << texts.weakConstraint;
        bool parsed = parseProgramText(text);
        text << texts.rule;
        // The call stands before the &&, so the rule is parsed even when the weak constraint was
        // refused.
        parsed = parseProgramText(text) && parsed;
        if (!parsed) {
            std::ostringstream statement;
            printPlanStatement(statement, declaration);
            endWithError("Error while translating declaration:\n   ", statement.str());
        }
    }
}

// An action whose executability depends on other actions in a cycle gets a
// "$exec_" predicate for its conditions: the action itself is left open at
// every step, and a step with the action but without "$exec_" is forbidden.
void splitExecutability() {
    // The new statements are collected apart, since appending to planRules inside the loop would
    // invalidate its iterators.
    std::vector<PLANSTATEMENT> created;
    for (PLANSTATEMENT& statement : planRules) {
        // Once there is a cycle, every action rule with an if-part is split, not just those on the
        // cycle. Leaving out the times, "executable a if b" becomes the open choice "a v -a", the
        // ban on "a, not $exec_a" and the rule "$exec_a :- b".
        if (!statement.head || !isAction(statement.head->name) || statement.ifPart.empty()) continue;
        const PLANLITERAL action = *statement.head;
        PLANLITERAL exec{false, "$exec_" + action.name, action.arguments};

        PLANSTATEMENT open;
        open.executableOrTotal = true;
        open.head = action;
        PLANSTATEMENT forbid;
        forbid.afterPart = {PLANBODYLITERAL{false, action}, PLANBODYLITERAL{true, exec}};
        created.push_back(std::move(open));
        created.push_back(std::move(forbid));

        // The head is replaced only after the action was copied for the two new statements.
        // Clearing executableOrTotal makes "$exec_" follow strictly from the conditions instead of
        // being a choice.
        statement.head = exec;
        statement.executableOrTotal = false;
    }
    for (PLANSTATEMENT& statement : created) planRules.push_back(std::move(statement));
}

// A length given with the goal wins over planlength; if both are negative the length is 0.
// addTimeFacts and addGoal read planlength, so this must run before them.
void setPlanLength() {
    if (goalLength >= 0) {
        planlength = goalLength;
    } else if (planlength < 0) {
        planlength = 0;
        warn("Warning: No plan length given. Plan length defaults to zero.");
    }
    // The step numbers are integers of the program too, so the largest integer must reach the last
    // of them.
    if (planlength > largestInteger) largestInteger = planlength;
    if (maxint >= 0 && maxint < planlength) warn("Warning: #maxint is smaller than plan length.");
}

// For planlength 2 this gives "$time" 0, 1, 2, "$actiontime" 0, 1 and "$nexttime" (0,1), (1,2).
// The last step gets no action time, as no state follows it.
void addTimeFacts() {
    for (int j = 0; j <= planlength; ++j) {
        EDB.add(ATOM("$time", std::vector<TERM>{TERM::integer(j)}, KIND_EDB));
        if (j == planlength) continue;
        EDB.add(ATOM("$actiontime", std::vector<TERM>{TERM::integer(j)}, KIND_EDB));
        EDB.add(ATOM("$nexttime", std::vector<TERM>{TERM::integer(j), TERM::integer(j + 1)}, KIND_EDB));
    }
}

// The goal is built from objects rather than parsed from rule text, so each argument is sorted by
// its first character: "3" becomes an integer, "_" an anonymous variable, and other texts go to
// makeTerm.
TERM goalTerm(const std::string& text) {
    if (std::isdigit((unsigned char)text[0])) return TERM::integer((int32_t)std::stol(text));
    if (text == "_") return anonymousVariable();
    return makeTerm(text);
}

// "$goal" holds when the goal literals hold at the last step, and every
// answer set must contain it.
void addGoal() {
    if (planGoal.empty()) endWithError("No goal query has been specified.");
    for (PLANBODYLITERAL& literal : planGoal) {
        if (!isFluent(literal.literal.name))
            endWithError("Only fluent literals allowed in planning goal queries.");
        // The step is added to planGoal itself, so this function must run only once. goalTerm
        // turns the text back into an integer below.
        literal.literal.arguments.push_back(std::to_string(planlength));
    }
    CONJUNCTION goalConstraint;
    // The negated literal makes the constraint ":- not $goal.", which rules out answer sets that
    // miss the goal.
    goalConstraint.add(LITERAL(ATOM("$goal", nullptr, KIND_IDB), true));
    addConstraint(goalConstraint);

    CONJUNCTION body;
    for (const PLANBODYLITERAL& literal : planGoal) {
        std::vector<TERM> terms;
        for (const std::string& argument : literal.literal.arguments) terms.push_back(goalTerm(argument));
        ATOM atom = literal.literal.trueNegation ? makeNegatedAtom(literal.literal.name, &terms)
                                                 : ATOM(literal.literal.name, terms, KIND_IDB);
        body.add(LITERAL(std::move(atom), literal.defaultNegation));
    }
    // Safety is tested before addRule so that the message can show the goal as a query; the body
    // is moved away afterwards.
    if (!isSafe(body)) {
        std::ostringstream goal;
        printPlanLiterals(goal, planGoal) << "? (" << planlength << ")";
        endWithError("Goal query is not safe:\n   ", goal.str());
    }
    // Errors of addRule show only as growth of the counter, so errors counted earlier do not end
    // the run here.
    const int errorsBefore = parseErrorCount;
    addRule(RULE({ATOM("$goal", nullptr, KIND_IDB)}, std::move(body)));
    if (parseErrorCount != errorsBefore) terminate(1);
}

}  // namespace

// Needs a declaration with a head and costs. With levels in use, action move(X) with costs "C:2"
// gives the weak constraint ":~ $costs_move(X,T$,2,C), 0 < C. [C:2]" and a rule that derives the
// same atom from move(X,T$) and the conditions.
CostTexts costTexts(const PLANSTATEMENT& declaration) {
    const PLANLITERAL& action = *declaration.head;
    const std::string& costs = *declaration.costs;
    const size_t colon = costs.find(':');
    // Without a colon, npos + 1 wraps to 0 and level is the whole text as well.
    const std::string value = costs.substr(0, colon), level = costs.substr(colon + 1);

    std::string arguments;
    for (const std::string& argument : action.arguments) arguments += argument + ",";
    arguments += "T$";
    std::string atom = "$costs_" + action.name + "(" + arguments;
    if (costLevelsUsed) atom += "," + level;
    atom += "," + value + ")";

    CostTexts texts;
    texts.weakConstraint = ":~ " + atom;
    // A variable may be bound to 0 or less; the guard keeps such instances out of the weak
    // constraint, while the rule still derives their cost atom.
    if (startsUpperCase(value)) texts.weakConstraint += ", 0 < " + value;
    if (startsUpperCase(level)) texts.weakConstraint += ", 0 < " + level;
    texts.weakConstraint += ". [" + costs + "]";

    std::ostringstream rule;
    rule << atom << " :- " << (action.trueNegation ? "-" : "") << action.name << "(" << arguments << ")";
    if (!declaration.ifPart.empty()) writeCostConditions(rule, declaration.ifPart);
    if (!declaration.afterPart.empty()) writeCostConditions(rule, declaration.afterPart);
    // T$1 is the step after T$. When the costs or the after-part mention it, "$nexttime" has to be
    // added to bind it to T$; otherwise the literal is left out, since it would exclude nothing
    // useful.
    bool nextStep = costs.find("T$1") != std::string::npos;
    for (const PLANBODYLITERAL& literal : declaration.afterPart)
        for (const std::string& argument : literal.literal.arguments)
            nextStep = nextStep || argument == "T$1";
    if (nextStep) rule << ", $nexttime(T$,T$1)";
    rule << ".";
    texts.rule = rule.str();
    return texts;
}

// Depth-first search over the graph from b to a for every statement whose
// head is the action a and whose if-part holds the action b positively; a
// node met again while still on the search path closes a cycle.
bool executableCycle() {
    // With "a if b" and "b if a" the edges are b to a and a to b: the search starts at a, reaches
    // b, meets a on the path and returns true. Literals under "not" add no edge.
    const unsigned count = actionTable.count();
    std::vector<std::vector<unsigned>> successors(count);
    for (const PLANSTATEMENT& statement : planRules) {
        if (!statement.head) continue;
        const NameLookup a = lookupName(actionTable, statement.head->name);
        if (!a.found) continue;
        for (const PLANBODYLITERAL& literal : statement.ifPart) {
            const NameLookup b = lookupName(actionTable, literal.literal.name);
            if (b.found && !literal.defaultNegation) successors[b.number].push_back(a.number);
        }
    }
    enum : uint8_t { UNSEEN, ON_PATH, DONE };
    std::vector<uint8_t> state(count, UNSEEN);
    std::vector<std::pair<unsigned, size_t>> path;
    for (unsigned start = 0; start < count; ++start) {
        if (state[start] != UNSEEN) continue;
        state[start] = ON_PATH;
        path.push_back({start, 0});
        while (!path.empty()) {
            // Both names refer into path, so they must not be used after a push or pop; next is
            // therefore advanced before the push below.
            auto& [node, next] = path.back();
            if (next == successors[node].size()) {
                state[node] = DONE;
                path.pop_back();
                continue;
            }
            const unsigned successor = successors[node][next++];
            // An action that needs itself is caught here too, as a cycle of one node. Nodes marked
            // DONE are not entered again.
            if (state[successor] == ON_PATH) return true;
            if (state[successor] == UNSEEN) {
                state[successor] = ON_PATH;
                path.push_back({successor, 0});
            }
        }
    }
    return false;
}

// splitExecutability must come before the loop, because it rewrites planRules and appends to it.
// In the loop addRequirements comes first, so that the literals it adds also get their time
// arguments from translate.
void translatePlanningProgram() {
    checkBackgroundKnowledge();
    const bool cyclic = executableCycle();
    translateCosts();
    if (cyclic) splitExecutability();
    for (size_t i = 0; i < planRules.size(); ++i) {
        planRules[i].addRequirements();
        planRules[i].translate();
    }
    constrainActionsPerStep();
    setPlanLength();
    addTimeFacts();
    addGoal();
    // Interned here so that both atoms are in groundAtoms even when no rule derives them;
    // optimistic planning, for one, writes no "$abs" heads.
    groundAtoms.intern(ATOM("$abs", nullptr, KIND_OPEN));
    groundAtoms.intern(ATOM("$goal", nullptr, KIND_OPEN));
}
