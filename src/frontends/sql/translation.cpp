/*
 * Turns each SQL query into one rule whose head holds the selected columns and whose body has one
 * literal per FROM entry. Declarations fill the schemas and the attribute index,
 * registerCorrelation records the FROM list, and translateQuerySpecification then binds the select
 * items, applies the WHERE equalities, adds the rule and clears the state of that SELECT. A column
 * is represented by a Binding, so a join is two columns sharing one variable number. The last
 * entry of resultNames names the head. Most errors end the run through endSqlRun, and later code
 * relies on that call not returning.
 */
#include "frontends/sql/translation.h"

#include <algorithm>
#include <iostream>
#include <unordered_map>

#include "language/parse_error.h"
#include "language/registration.h"
#include "language/terms.h"
#include "model/exit.h"
#include "model/rule.h"

std::map<std::string, std::vector<std::string>> relationSchemas;
std::multimap<std::string, std::string> attributeIndex;
std::vector<std::string> resultNames;
std::string printedResultName;

namespace {

NameGenerator resultNameGenerator{"sql2dl__intern"};

// The state of the SELECT being read.
std::map<std::string, std::string> correlations;                 // correlation -> relation
std::multimap<std::string, std::string> activeCorrelations;      // relation -> correlation, in FROM order
// A map keeps its elements in place when others are inserted, so the Binding pointers handed out
// and kept in selectBindings stay valid until clearSelectState.
std::map<std::string, std::map<std::string, Binding>> bindings;  // correlation -> attribute -> binding
std::vector<Binding*> selectBindings;                            // one per select item
unsigned variableCounter = 0;
bool numericLiteralSeen = false;

const char* const INDENT = "       ";
const char* const ITEM_INDENT = "         ";

void clearSelectState() {
    correlations.clear();
    activeCorrelations.clear();
    bindings.clear();
    selectBindings.clear();
    variableCounter = 0;
    numericLiteralSeen = false;
}

std::ostream& errorStream() {
    // Flushing first keeps earlier normal output ahead of the message when both streams go to the
    // same place.
    std::cout.flush();
    return std::cerr;
}

void printLineAt(const char* prefix) {
    errorStream() << prefix << lineNumber << ":\n";
}

Binding freshBinding() {
    return Binding{(int)variableCounter++};
}

Binding* lookupBinding(const std::string& correlation, const std::string& attribute) {
    auto c = bindings.find(correlation);
    if (c == bindings.end()) return nullptr;
    auto a = c->second.find(attribute);
    return a == c->second.end() ? nullptr : &a->second;
}

// The binding of a column, made with a fresh variable on first use.
Binding* columnBinding(const std::string& correlation, const std::string& attribute) {
    if (Binding* known = lookupBinding(correlation, attribute)) return known;
    return &bindings[correlation].emplace(attribute, freshBinding()).first->second;
}

// Called before columnBinding, so every key in bindings also stands in correlations, which
// everyBindingDeclared relies on when it looks up the relation.
void requireCorrelation(const std::string& correlation) {
    if (correlations.count(correlation)) return;
    printLineAt("At line ");
    std::cerr << "Error: Correlation " << correlation << " doesn't exist in the current context.\n";
    endSqlRun(SQL_EXIT_UNKNOWN_CORRELATION);
}

void removeIndexEntries(const std::string& relation) {
    for (auto entry = attributeIndex.begin(); entry != attributeIndex.end();)
        entry = entry->second == relation ? attributeIndex.erase(entry) : std::next(entry);
}

void printCorrelationsOf(const std::string& relation) {
    auto [first, last] = activeCorrelations.equal_range(relation);
    for (auto c = first; c != last; ++c) std::cerr << ITEM_INDENT << c->second << "\n";
}

// A null onlyCorrelation lists all correlations of the relation.
void printCandidateBlock(const std::string& relation, const std::string* onlyCorrelation) {
    std::cerr << INDENT << "Relation:\n" << ITEM_INDENT << relation << "\n" << INDENT << "Correlation(s):\n";
    if (onlyCorrelation)
        std::cerr << ITEM_INDENT << *onlyCorrelation << "\n";
    else
        printCorrelationsOf(relation);
}

// The variable of a column that stands as an operand of "=".
Binding* processScalar(const SSC_Tree& operand) {
    // The node is read without a test for the empty tree. A numeric literal gives such a tree, so
    // translateQuerySpecification must refuse literals before any condition is processed.
    if (operand.node->nodeType == SSC_Node::OPERATOR) {
        SqlOperator code = static_cast<const SSC_Operator&>(*operand.node).operatorCode;
        printStatementLine();
        if (code == OP_EQUAL || code == OP_AND) {
            std::cerr << "Error: Boolean operator encountered where scalar was expected.\n";
            endSqlRun(SQL_EXIT_BOOLEAN_AS_SCALAR);
        }
        std::cerr << "Error: Operators other than = and AND are not supported yet.\n";
        endSqlRun(SQL_EXIT_UNSUPPORTED);
    }
    const SSC_RelSpec& column = static_cast<const SSC_RelSpec&>(*operand.node);
    // An unqualified column is searched for among the FROM relations; a qualified one is taken as
    // written, which is why its correlation still has to be checked.
    std::string correlation =
        column.correlation.empty() ? resolveAttribute(column.attribute) : column.correlation;
    requireCorrelation(correlation);
    return columnBinding(correlation, column.attribute);
}

// Equalities joined by AND unify the variables of their two sides.
void processCondition(const SSC_Tree& condition) {
    // Literals are refused earlier, so an empty tree here means there is no WHERE condition and
    // nothing to unify.
    if (condition.empty()) return;
    SqlOperator code = static_cast<const SSC_Operator&>(*condition.node).operatorCode;
    if (code == OP_AND) {
        processCondition(*condition.left);
        processCondition(*condition.right);
    } else if (code == OP_EQUAL) {
        Binding* a = processScalar(*condition.left);
        Binding* b = processScalar(*condition.right);
        // For r.x = s.y with variables 0 and 1, every column holding 0 now holds 1, and the two
        // body literals join on it.
        a->unify(*b);
    } else {
        printStatementLine();
        std::cerr << "Error: Operators other than = and AND are not supported yet.\n";
        endSqlRun(SQL_EXIT_UNSUPPORTED);
    }
}

// A relation that already has facts cannot also be defined by rules of a query.
ATOM buildResultHead(const std::string& name) {
    long predicate = PREDICATES::find(name);
    if (predicate >= 0 && PREDICATES::kind((unsigned)predicate) == KIND_EDB) {
        printStatementLine();
        std::cerr << "Error: " << name << " is a relation with facts and cannot be defined by a query.\n";
        endSqlRun(SQL_EXIT_UNDEFINED_ATTRIBUTE);
    }
    std::vector<TERM> arguments;
    // The numbers are read only now, after the WHERE equalities, so the head sees the unified
    // variables. A column selected twice gives the same variable twice.
    for (const Binding* b : selectBindings) arguments.push_back(TERM::variable(b->variable));
    return ATOM(name, &arguments, KIND_IDB);
}

void addRelationLiteral(const std::string& correlation, CONJUNCTION& body) {
    const std::string& relation = correlations[correlation];
    std::vector<TERM> arguments;
    // Arguments follow the declared column order. With schema (x,y,z) and only y bound to 4, x and
    // z each get a fresh number, so they join with nothing.
    for (const std::string& attribute : relationSchemas[relation]) {
        const Binding* b = lookupBinding(correlation, attribute);
        arguments.push_back(TERM::variable(b ? b->variable : freshBinding().variable));
    }
    body.add(LITERAL(ATOM(relation, &arguments, KIND_OPEN), false));
}

// A binding of a column that its relation does not declare (or of a relation
// never declared) stands in no body literal: its variable would be unbound, or
// its equality would silently be lost.
bool everyBindingDeclared() {
    // A misspelt qualified column such as r.q passes requireCorrelation and gets a binding; this
    // is where it is caught, since q is missing from the schema of r.
    for (const auto& [correlation, columns] : bindings) {
        const std::vector<std::string>& schema = relationSchemas[correlations[correlation]];
        for (const auto& column : columns)
            if (std::find(schema.begin(), schema.end(), column.first) == schema.end()) return false;
    }
    return true;
}

// Visits the head before the body; the dense numbering in fitVariableNumbers follows this order.
void forEachVariable(RULE& rule, auto&& visit) {
    for (TERM& t : rule.head[0].arguments) visit(t);
    for (size_t i = 0; i < rule.body->size(); ++i)
        for (TERM& t : (*rule.body)[i].atom.arguments) visit(t);
}

// Variable numbers stay as taken while they fit the rule language's range;
// otherwise they are renumbered densely in order of first occurrence. The
// statement's variable count is what the registration checks.
void fitVariableNumbers(RULE& rule) {
    int largest = -1;
    forEachVariable(rule, [&](TERM& t) { largest = std::max(largest, t.value); });
    std::unordered_map<int, int> renumbered;
    const bool dense = largest >= MAX_STATEMENT_VARIABLES;
    forEachVariable(rule, [&](TERM& t) {
        // The map is filled even when nothing is renumbered, because its size is the count of
        // distinct variables. If the largest number is out of range, head 900 and body 900, 7
        // become 0 and 0, 1.
        auto [entry, inserted] = renumbered.emplace(t.value, (int)renumbered.size());
        if (dense) t.value = entry->second;
    });
    variableCount = (int)renumbered.size();
}

void addTranslatedRule(const std::string& name) {
    std::vector<ATOM> head{buildResultHead(name)};
    CONJUNCTION body;
    // Literals come in the order of the correlation names, not in FROM order, because correlations
    // is a sorted map.
    for (const auto& entry : correlations) addRelationLiteral(entry.first, body);
    RULE rule(std::move(head), std::move(body));
    if (!everyBindingDeclared()) {
        reportInputError("Rule is not safe");
        // No rule is added, but the run goes on and the caller still clears the SELECT state.
        return;
    }
    fitVariableNumbers(rule);
    addRule(rule);
}

}  // namespace

void Binding::unify(const Binding& other) {
    // Both numbers are copied first: this binding is itself an element of the map, so its variable
    // changes during the loop. All columns are searched so that earlier equalities hold: with x,
    // y, z as 0, 1, 2, x = y gives 1, 1, 2 and y = z then gives 2, 2, 2.
    const int from = variable, to = other.variable;
    if (from == to) return;
    for (auto& correlation : bindings)
        for (auto& column : correlation.second)
            if (column.second.variable == from) column.second.variable = to;
}

void startSqlFile() {
    relationSchemas.clear();
    attributeIndex.clear();
    resultNames.clear();
    clearSelectState();
    resultNameGenerator.counter = 0;
    resultNames.push_back(resultNameGenerator.next());
    // Fixed at the first generated name, so later queries and views do not change which relation
    // is printed.
    printedResultName = resultNames.back();
}

// Leaves printedResultName alone, because printSqlResult still needs it when the answer set is
// found.
void endSqlFile() {
    relationSchemas.clear();
    attributeIndex.clear();
    resultNames.clear();
    clearSelectState();
}

void declareRelation(const std::string& relation, const std::vector<std::string>& attributes) {
    // Declaring a relation again replaces its columns; without this step the index would still
    // lead from the old attributes to it.
    removeIndexEntries(relation);
    relationSchemas[relation] = attributes;
    for (const std::string& attribute : attributes) attributeIndex.emplace(attribute, relation);
}

// The view name covers the generated name until endView removes it, so the view's query defines
// the view and the next plain query still gets the name underneath. The two calls must be paired.
void startView(const std::string& view, const std::vector<std::string>& columns) {
    resultNames.push_back(view);
    declareRelation(view, columns);
}

void endView() {
    resultNames.pop_back();
}

void endQueryStatement() {
    // Gives the next query a relation of its own; otherwise its rows would be added to those of
    // the query just finished.
    resultNames.push_back(resultNameGenerator.next());
}

void noteNumericLiteral() {
    numericLiteralSeen = true;
}

// An unaliased relation is recognised by having its own name as correlation. The hints differ by
// case: "FROM r, r" gets the first, "FROM s r, r" the second and "FROM r, s r" the third; two
// equal aliases of other relations get none.
void registerCorrelation(const std::string& correlation, const std::string& relation) {
    auto known = correlations.find(correlation);
    if (known == correlations.end()) {
        correlations.emplace(correlation, relation);
        activeCorrelations.emplace(relation, correlation);
        return;
    }
    printLineAt("At Selectlist on line ");
    std::cerr << "Error: Correlation " << correlation << " already exists.\n";
    const bool aliased = correlation != relation;
    const bool earlierUnaliased = known->second == correlation;
    if (!aliased && earlierUnaliased)
        std::cerr << INDENT << "You probably have the same relation twice in your selectlist,\n"
                  << INDENT << "without defining aliases\n";
    else if (!aliased)
        std::cerr << INDENT << "You've used this unaliased relation as a correlation before.\n";
    else if (earlierUnaliased)
        std::cerr << INDENT << "You've used this correlation as an unaliased relation before.\n";
    endSqlRun(SQL_EXIT_DUPLICATE_CORRELATION);
}

// The first relation in the attribute index that stands in the FROM list
// answers, through its first correlation; a second correlation of it, or a
// second such relation, makes the attribute ambiguous.
std::string resolveAttribute(const std::string& attribute) {
    auto [first, last] = attributeIndex.equal_range(attribute);
    if (first == last) {
        errorStream() << "Error: reference to undefined attribute '" << attribute << "'\n";
        endSqlRun(SQL_EXIT_UNDEFINED_ATTRIBUTE);
    }
    // Relations that declare the attribute but are not in the FROM list are passed over and cause
    // no ambiguity.
    auto active = [](const std::string& relation) { return activeCorrelations.count(relation) > 0; };
    auto entry = first;
    while (entry != last && !active(entry->second)) ++entry;
    if (entry == last) {
        printLineAt("At line ");
        std::cerr << "Error: Attribute '" << attribute << "' doesn't occur in any active relation\n";
        endSqlRun(SQL_EXIT_NOT_ACTIVE);
    }
    const std::string& relation = entry->second;
    // Equal keys keep their insertion order, so this is the first correlation of the relation in
    // the FROM list.
    const std::string firstCorrelation = activeCorrelations.lower_bound(relation)->second;
    const bool severalCorrelations = activeCorrelations.count(relation) > 1;
    if (severalCorrelations) {
        printStatementLine();
        std::cerr << "Error: Attribute '" << attribute << "' is ambiguous.\n"
                  << INDENT << "There are several Correlation names for a matching relation\n"
                  << INDENT << "You'll have to qualify the attribute.\n"
                  << INDENT << "Relation:\n"
                  << ITEM_INDENT << relation << "\n"
                  << INDENT << "Correlations:\n";
        printCorrelationsOf(relation);
    }
    // With x declared in r and s, "FROM r a, s" finds r first and then s here, so x is reported as
    // ambiguous with the candidates a and s. With "FROM r a" alone the result is a.
    auto other = std::next(entry);
    while (other != last && !active(other->second)) ++other;
    if (other != last) {
        if (severalCorrelations) {
            std::cerr << INDENT << "There are even other relations having the same attribute:\n";
        } else {
            printStatementLine();
            std::cerr << "Error: Attribute '" << attribute << "' is ambiguous.\n"
                      << INDENT << "You'd better qualifiy it.\n"
                      << INDENT << "Candidate relations/correlations are:\n";
        }
        printCandidateBlock(relation, &firstCorrelation);
        for (; other != last; ++other)
            if (active(other->second)) printCandidateBlock(other->second, nullptr);
        // The exit status depends on the first kind of ambiguity found: several correlations of
        // one relation take precedence over several relations.
        endSqlRun(severalCorrelations ? SQL_EXIT_UNDEFINED_ATTRIBUTE : SQL_EXIT_NOT_ACTIVE);
    }
    if (severalCorrelations) endSqlRun(SQL_EXIT_UNDEFINED_ATTRIBUTE);
    return firstCorrelation;
}

void SSC_RelSpec::registerSelectItem() {
    // The resolved correlation is stored in the node, so the column is qualified from here on.
    if (correlation.empty()) correlation = resolveAttribute(attribute);
    requireCorrelation(correlation);
    selectBindings.push_back(columnBinding(correlation, attribute));
}

void SSC_Operator::registerSelectItem() {
    printStatementLine();
    std::cerr << "Error: Complex select lists not supported yet.\n";
    endSqlRun(SQL_EXIT_UNSUPPORTED);
}

void translateQuerySpecification(const SelectList& selectList, const SSC_Tree& condition) {
    // This comes first because a literal leaves a tree without a node, and the steps below
    // dereference the nodes of select items and operands.
    if (numericLiteralSeen) {
        printStatementLine();
        std::cerr << "Error: Numeric literals are not supported yet.\n";
        endSqlRun(SQL_EXIT_UNSUPPORTED);
    }
    for (const auto& item : selectList) item->node->registerSelectItem();
    // Must run between the select items and the rule: it changes the variables that the head and
    // body literals are built from.
    processCondition(condition);
    addTranslatedRule(resultNames.back());
    clearSelectState();
}

void printStatementLine() {
    printLineAt("In statement ending at line ");
}

void refuseUnsupported(const char* what) {
    printStatementLine();
    std::cerr << "Error: " << what << " is not supported yet.\n";
    endSqlRun(SQL_EXIT_UNSUPPORTED);
}

void endSqlRun(SqlExit status) {
    std::cerr.flush();
    terminate(status);
}
