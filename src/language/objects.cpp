#include "language/objects.h"

#include <algorithm>

#include "language/parse_error.h"

std::vector<OBJECT> objects;
int currentObject = 0;
bool strictRulesSeen = false;

void registerDefaultObject() {
    OBJECT object;
    object.id = TERM::constant((int32_t)CONSTANTS::add("#defaultobject"));
    object.facts = &EDB;
    object.rules = &IDB;
    object.overridden = nullptr;
    objects.push_back(std::move(object));
}

// The index of the first object with that identifier, or -1.
static long findObject(TERM id) {
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].id == id) return (long)i;
    return -1;
}

void registerObject(std::string_view name, const std::vector<int>* parents) {
    OBJECT object;
    object.id = TERM::constant((int32_t)CONSTANTS::add(name));
    // Two objects of one name would be merged by the rewriting, which knows
    // objects only by their identifiers.
    if (findObject(object.id) != -1) reportInputError("Duplicate object identifier");
    if (parents) object.parents = *parents;
    object.ownFacts = std::make_unique<ATOMSTORE>();
    object.ownRules = std::make_unique<std::vector<RULE>>();
    object.ownOverridden = std::make_unique<ATOMSTORE::Set>();
    object.facts = object.ownFacts.get();
    object.rules = object.ownRules.get();
    object.overridden = object.ownOverridden.get();
    objects.push_back(std::move(object));
    currentObject = (int)objects.size() - 1;
}

void closeObject() {
    currentObject = 0;
}

void lookupObject(std::vector<int>& parents, std::string_view name) {
    long constant = CONSTANTS::find(name);
    long object = constant == -1 ? -1 : findObject(TERM::constant((int32_t)constant));
    if (object == -1)
        reportInputError("Undefined object identifier");
    else
        parents.push_back((int)object);
}

std::vector<RULE>& currentRules() {
    return *objects[currentObject].rules;
}
ATOMSTORE& currentFacts() {
    return *objects[currentObject].facts;
}

// Whether the atoms are equal up to a one-to-one renaming of their variables:
// a rule head p(X) of one statement is the same atom as p(Y) of another.
static bool sameUpToRenaming(const ATOM& a, const ATOM& b) {
    if (a.predicate != b.predicate || a.arguments.size() != b.arguments.size()) return false;
    std::vector<std::pair<TERM, TERM>> renaming;
    for (size_t i = 0; i < a.arguments.size(); ++i) {
        TERM x = a.arguments[i], y = b.arguments[i];
        if (!x.isVariable() || !y.isVariable()) {
            if (!(x == y)) return false;
            continue;
        }
        auto known = std::find_if(renaming.begin(), renaming.end(),
                                  [&](const auto& pair) { return pair.first == x || pair.second == y; });
        if (known == renaming.end())
            renaming.emplace_back(x, y);
        else if (!(known->first == x && known->second == y))
            return false;
    }
    return true;
}

static bool holdsUpToRenaming(const ATOMSTORE::Set& atoms, const ATOM& atom) {
    for (auto it = atoms.lower_bound(ATOM::fromPredicate(atom.predicate, {}));
         it != atoms.end() && it->predicate == atom.predicate; ++it)
        if (sameUpToRenaming(*it, atom)) return true;
    return false;
}

// Marks in the object the facts and rule heads that are the atom, each as the
// object itself writes it, so that the rewriting finds them by plain equality.
static void markDefinitions(OBJECT& object, const ATOM& atom) {
    if (object.facts->contains(atom)) object.overridden->insert(atom);
    for (const RULE& rule : *object.rules)
        for (const ATOM& head : rule.head)
            if (sameUpToRenaming(head, atom)) object.overridden->insert(head);
}

// Depth first over the ancestors, parents in their written order. An ancestor
// that has the atom marked already was visited by an earlier marking together
// with its own ancestors, so only that branch is skipped.
void markOverridden(const ATOM& atom, const std::optional<std::vector<int>>& parents) {
    if (!parents) return;
    for (int index : *parents) {
        OBJECT& parent = objects[index];
        if (!parent.overridden || holdsUpToRenaming(*parent.overridden, atom)) continue;
        markDefinitions(parent, atom);
        markOverridden(atom, parent.parents);
    }
}

void markOverriddenByCurrentObject(const ATOM& atom) {
    const OBJECT& object = objects[currentObject];
    if (!object.parents) return;
    long predicate = PREDICATES::find(toggleStrongNegation(atom.name()));
    if (predicate == -1) return;
    markOverridden(ATOM::fromPredicate((uint32_t)predicate, atom.arguments), object.parents);
}
