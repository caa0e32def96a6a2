#include "language/objects.h"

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

void registerObject(std::string_view name, const std::vector<int>* parents) {
    OBJECT object;
    object.id = TERM::constant((int32_t)CONSTANTS::add(name));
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
    if (constant != -1) {
        for (size_t i = 0; i < objects.size(); ++i) {
            if (objects[i].id.value == constant) {
                parents.push_back((int)i);
                return;
            }
        }
    }
    reportInputError("Undefined object identifier");
}

std::vector<RULE>& currentRules() {
    return *objects[currentObject].rules;
}
ATOMSTORE& currentFacts() {
    return *objects[currentObject].facts;
}

static bool definesAtom(const OBJECT& object, const ATOM& atom) {
    if (object.facts->contains(atom)) return true;
    for (const RULE& rule : *object.rules)
        for (const ATOM& head : rule.head)
            if (head == atom) return true;
    return false;
}

// Depth first over the ancestors; false once an ancestor already had the atom
// marked, which ends the whole marking.
static bool markInAncestors(const ATOM& atom, const std::optional<std::vector<int>>& parents) {
    if (!parents) return true;
    for (int index : *parents) {
        OBJECT& parent = objects[index];
        if (parent.overridden && parent.overridden->count(atom)) return false;
        if (parent.overridden && definesAtom(parent, atom)) parent.overridden->insert(atom);
        if (!markInAncestors(atom, parent.parents)) return false;
    }
    return true;
}

void markOverridden(const ATOM& atom, const std::optional<std::vector<int>>& parents) {
    markInAncestors(atom, parents);
}

void markOverriddenByCurrentObject(const ATOM& atom) {
    const OBJECT& object = objects[currentObject];
    if (!object.parents) return;
    const std::string& name = atom.name();
    std::string complement = name[0] == '-' ? name.substr(1) : "-" + name;
    long predicate = PREDICATES::find(complement);
    if (predicate == -1) return;
    markOverridden(ATOM::fromPredicate((uint32_t)predicate, atom.arguments), object.parents);
}
