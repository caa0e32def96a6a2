/*
 * Turns an answer set into printed plan text and holds the dialogue that follows it.
 * onModelPlanning hands the model to printPlan, which sorts the true atoms by time step into a
 * PlanSteps and writes the states and the plan line from it. The sorting reads planAtomKinds and
 * planlength, so preparePlanChecks must have run and the plan length must be set before the first
 * model arrives. printedPlans lives across calls and is not cleared here.
 */
#include "frontends/planning/plan_output.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <string>

#include "frontends/planning/plan_checks.h"
#include "frontends/planning/statements.h"
#include "model/answer_flushing.h"
#include "model/settings.h"

namespace {

// The plans printed so far in secure mode.
std::set<PLANKEY, PlanKeyLess> printedPlans;

// What printPlan gathers: the fluent literals of every state, the actions of every step and the
// cost atoms. An atom whose time lies outside its range is left out.
struct PlanSteps {
    std::vector<std::vector<StepAtom>> states, actions;
    // Cost atoms stay in one list, as printStepAtoms matches them to their action by all its
    // arguments, the time included.
    std::vector<StepAtom> costs;

    // Actions lead from one state to the next, so there is one state more than there are action
    // steps: planlength 3 gives states 0 to 3 and actions 0 to 2. A negative length counts as 0.
    PlanSteps() : states((size_t)std::max(planlength, 0) + 1), actions((size_t)std::max(planlength, 0)) {}
    static void add(std::vector<std::vector<StepAtom>>& steps, StepAtom atom) {
        if (atom.arguments.empty()) return;
        const TERM time = atom.arguments.back();
        if (time.type != TERM_INTEGER || time.number() < 0 || (size_t)time.number() >= steps.size()) return;
        steps[(size_t)time.number()].push_back(atom);
    }
};

// The result holds only a view of the arguments, so their storage must outlive it.
StepAtom stepAtom(uint32_t groundAtom) {
    return {groundAtoms.predicate(groundAtom), groundAtoms.arguments(groundAtom)};
}

// The derived true atoms of every declared fluent, the fluents in ascending order of their names,
// each after its positive literals its complement's.
void collectDerivedStates(const ATOMSTORE& derivedTrue, PlanSteps& steps) {
    std::vector<std::string> names;
    for (unsigned f = 0; f < fluentTable.count(); ++f) names.push_back(fluentTable.name(f));
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        for (const std::string& predicateName : {name, toggleStrongNegation(name)}) {
            // A name without a predicate gives a negative number, which must be skipped before the
            // cast to unsigned.
            const long p = PREDICATES::find(predicateName);
            if (p < 0) continue;
            // The store's own tuples, which stay in place while the steps are printed.
            const ATOMSTORE::Tuples tuples = derivedTrue.tuples((uint32_t)p);
            for (size_t i = 0; i < tuples.count; ++i)
                PlanSteps::add(steps.states, {(uint32_t)p, {tuples.at(tuples.ids[i]), tuples.arity}});
        }
}

// Secure mode drops the fluents, because printPlan lists no states there. planAtomKinds is indexed
// by ground atom and must cover every atom of the model.
void collectModel(const INTERPRETATION& model, bool secure, PlanSteps& steps) {
    for (uint32_t a = 0; a < model.value.size(); ++a) {
        if (!model.isTrue(a)) continue;
        switch (planAtomKinds[a]) {
            case PLAN_ACTION_ATOM:
                PlanSteps::add(steps.actions, stepAtom(a));
                break;
            case PLAN_COST_ATOM:
                if (costsUsed) steps.costs.push_back(stepAtom(a));
                break;
            case PLAN_FLUENT_ATOM:
                if (!secure) PlanSteps::add(steps.states, stepAtom(a));
                break;
            default:
                break;
        }
    }
}

void printActions(std::ostream& out, const std::vector<StepAtom>& actions,
                  const std::vector<StepAtom>& costs) {
    if (actions.empty())
        out << "(no action)";
    else
        printStepAtoms(out, actions, costsUsed ? &costs : nullptr);
}

// A missing model or an empty cost counts as 0. With levels, word l - 1 belongs to level l, so two
// words w1 and w2 print as "<[w1:1],[w2:2]>".
void printPlanCost(std::ostream& out, const INTERPRETATION* model) {
    const std::vector<uint32_t> none;
    const std::vector<uint32_t>& words = model ? model->cost.words : none;
    out << "  COST: ";
    if (!costLevelsUsed) {
        if (words.empty())
            out << "0";
        else
            printThousandths(out, words[0]);
        return;
    }
    out << "<";
    for (size_t l = 1; l <= words.size(); ++l) {
        if (l > 1) out << ",";
        out << "[";
        printThousandths(out, words[l - 1]) << ":" << l << "]";
    }
    out << ">";
}

// A negative setting switches its check off. The second check runs only when the first is off or
// returned false, and its success earns no more than "security unknown".
const char* planLabel(const INTERPRETATION* model) {
    if (!model) return "PLAN: ";
    if (FPsoundcheck >= 0 && checkPlanSecurity(*model, groundRules, groundConstraints, FPsoundcheck))
        return "PLAN (secure): ";
    if (FPcompletecheck >= 0 && checkPlanSecurity(*model, groundRules, groundConstraints, FPcompletecheck))
        return "PLAN (security unknown): ";
    return "PLAN: ";
}

bool ask(const char* question) {
    std::cout << "\n" << question;
    // The question has no line end, so it is flushed before the read blocks.
    std::cout.flush();
    return readYesAnswer(stdin);
}

}  // namespace

bool readYesAnswer(FILE* in) {
    const int first = std::getc(in);
    // Starting from the first character makes an empty line end at once instead of swallowing the
    // next answer.
    for (int c = first; c != EOF && c != '\n';) c = std::getc(in);
    return first == 'y';
}

// The cost of a(x,2) is found in "$costs_a(x,2,5)" and printed as "a(x):5"; with levels,
// "$costs_a(x,2,1,5)" gives "a(x):<5:1>". Without a match the value stays 0.
void printStepAtoms(std::ostream& out, const std::vector<StepAtom>& atoms,
                    const std::vector<StepAtom>* costs) {
    const size_t costArguments = costLevelsUsed ? 2 : 1;
    bool separator = false;
    for (const StepAtom& atom : atoms) {
        int32_t value = 0, level = 0;
        if (costs) {
            const std::string costName = "$costs_" + PREDICATES::name(atom.predicate);
            for (const StepAtom& cost : *costs) {
                const std::span<const TERM> c = cost.arguments;
                if (PREDICATES::name(cost.predicate) != costName ||
                    c.size() != atom.arguments.size() + costArguments ||
                    !std::equal(atom.arguments.begin(), atom.arguments.end(), c.begin()))
                    continue;
                // The search does not stop at a match, so the last matching cost atom decides. A
                // value that is no integer counts as 0.
                value = c.back().type == TERM_INTEGER ? c.back().number() : 0;
                if (costLevelsUsed)
                    level = c[c.size() - 2].type == TERM_INTEGER ? c[c.size() - 2].number() : 0;
            }
        }
        if (separator) out << ", ";
        separator = true;
        printAtom(out, atom.predicate,
                  atom.arguments.first(atom.arguments.empty() ? 0 : atom.arguments.size() - 1));
        // A cost of 0 prints like no cost at all.
        if (value == 0) continue;
        out << ":";
        if (costLevelsUsed)
            out << "<" << value << ":" << level << ">";
        else
            out << value;
    }
}

int printPlan(const ATOMSTORE* derivedTrue, const INTERPRETATION* model, bool blankLine, bool withCost) {
    const bool secure = planningMode & PLANNING_SECURE;
    // The key holds only the action atoms, so models that differ just in their fluents count as
    // one plan.
    if (secure && !printedPlans.insert(planKeyOf(model)).second) return 0;
    // The security checks run a search of their own, before the output is held.
    const char* label = planLabel(model);
    AnswerOutput answer;
    PlanSteps steps;
    if (!secure && derivedTrue) collectDerivedStates(*derivedTrue, steps);
    if (model) collectModel(*model, secure, steps);

    std::ostream& out = std::cout;
    if (blankLine && !silent) out << "\n";
    if (!secure) {
        for (size_t i = 0; i < steps.states.size(); ++i) {
            out << "STATE " << i << ": ";
            printStepAtoms(out, steps.states[i], nullptr);
            out << "\n";
            // The last state has no actions after it, and steps.actions has no entry at that
            // index.
            if (i == steps.actions.size()) continue;
            out << "ACTIONS: ";
            printActions(out, steps.actions[i], steps.costs);
            out << "\n";
        }
    }
    out << label;
    for (size_t i = 0; i < steps.actions.size(); ++i) {
        if (i > 0) out << "; ";
        printActions(out, steps.actions[i], steps.costs);
    }
    if (withCost) printPlanCost(out, model);
    out << "\n";
    return 1;
}

// The result tells the search whether to go on. Without a model there is nothing to search for, so
// the derived states are printed and the search ends.
bool onModelPlanning(MODELGENERATOR* generator, const ATOMSTORE* derivedTrue, const INTERPRETATION* model) {
    if (!model) {
        printPlan(derivedTrue, nullptr, false, false);
        return false;
    }
    bool goOn = true;
    // notePrinted is called only for a plan that was really printed; a skipped repetition neither
    // counts nor stops the search.
    if (printPlan(derivedTrue, model, generator && generator->modelsPrinted != 0, costsUsed) && generator)
        goOn = generator->notePrinted();
    if (!(planningMode & PLANNING_INTERACTIVE)) return goOn;
    if (!(planningMode & PLANNING_SECURE) && ask("Check whether that plan is secure (y/n)? ")) {
        const bool secure = checkPlanSecurity(*model, groundRules, groundConstraints, FPcheck);
        std::cout << (secure ? "The plan is secure." : "The plan is NOT secure.") << "\n";
    }
    const bool more = ask("Search for other plans (y/n)? ");
    // A yes cannot overrule a stop that notePrinted has asked for.
    return more && goOn;
}
