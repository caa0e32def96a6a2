// Objects with inheritance, as the parser records them:
//   name : parent1, parent2 { statements }
//
// Object 0 is the default object ("#defaultobject"): its facts are EDB and its
// rules IDB. Declared objects follow in declaration order; a parent is looked
// up before its child is registered, so parents have smaller indices and the
// parent relation has no cycles. A fact or rule head of an object with parents
// marks the complementary atom (p against -p) as overridden in the ancestors
// that define it; the object rewriting gives the marks their effect.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "model/atomstore.h"
#include "model/rule.h"

struct OBJECT {
    TERM id;                                  // the object's name as a symbolic constant
    std::optional<std::vector<int>> parents;  // absent without a parent list
    ATOMSTORE* facts;
    std::vector<RULE>* rules;
    ATOMSTORE::Set* overridden;  // null for object 0

    std::unique_ptr<ATOMSTORE> ownFacts;
    std::unique_ptr<std::vector<RULE>> ownRules;
    std::unique_ptr<ATOMSTORE::Set> ownOverridden;
};

extern std::vector<OBJECT> objects;
extern int currentObject;
extern bool strictRulesSeen;

// Appends object 0 (identifier "#defaultobject", facts EDB, rules IDB).
void registerDefaultObject();
// Appends a declared object and makes it current.
void registerObject(std::string_view name, const std::vector<int>* parents);
// Ends a declaration: statements go to object 0 again.
void closeObject();
// Appends the index of the first object of that name, or reports
// "Undefined object identifier".
void lookupObject(std::vector<int>& parents, std::string_view name);

// Where the statements being read go.
std::vector<RULE>& currentRules();
ATOMSTORE& currentFacts();
// The override marking of a head atom or fact of the current object.
void markOverriddenByCurrentObject(const ATOM& atom);
// Records `atom` as overridden in the ancestors that define it.
void markOverridden(const ATOM& atom, const std::optional<std::vector<int>>& parents);
