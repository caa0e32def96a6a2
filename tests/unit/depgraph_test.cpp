// Dependency graphs of small propositional programs, as program graph and as ground graph.
#include "model/depgraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "model/settings.h"
#include "process_reset.h"
#include "test_util.h"

namespace {

using G = DepGraphBase;
// The flag sets of the program graphs that the driver and the rewritings build.
constexpr int PLAIN = G::NAMES_ONLY;
// The ordering pass lets negative edges influence the order of components without joining them: a
// :- not b. b :- not a. still gives two components under these flags.
constexpr int ORDERED = G::NAMES_ONLY | G::ORDERING_PASS;
// Here negative body literals and pairs of head atoms count as real edges, so the same two rules,
// or a head p v q, give one component.
constexpr int NEGATIONS = G::NAMES_ONLY | G::WITH_NEGATIONS;

// A propositional program written as text: "h1 v h2 :- b1, not b2." rules, ":- b." constraints,
// and "#count{q}" for an aggregate over q. The names listed first are registered first (as
// predicates and as ground atoms), so that the relative node numbers are known; a table of
// cases starts each case from fresh tables.
struct Program {
    // The program and its ground form are filled side by side by add(), so rules[i] and
    // groundRules[i] come from the same statement, and likewise for the constraints. Graphs hand
    // out pointers into these vectors, so a Program has to outlive the graphs built from it.
    std::vector<RULE> rules;
    std::vector<CONSTRAINT> constraints;
    std::vector<GRULE> groundRules;
    std::vector<GCONSTRAINT> groundConstraints;

    Program(const std::vector<const char*>& names, const std::string& text) {
        // Interning the ground atom also builds the ATOM and with it the predicate, so one call
        // fixes both numbers before the rules are read.
        for (const char* name : names) groundAtom(name);
        std::istringstream in(text);
        std::string statement;
        while (std::getline(in, statement, '.')) add(statement);
    }

    ATOM atom(const std::string& name) { return ATOM(name, nullptr, KIND_OPEN); }
    // Interning a name again gives the number it already has, so tests use this to look up nodes
    // of a ground graph after the program is built.
    uint32_t groundAtom(const std::string& name) {
        if (name.starts_with("#count{")) return groundAtoms.intern(aggregate(name, true));
        return groundAtoms.intern(atom(name));
    }
    // Nodes of a program graph are predicate numbers, while those of a ground graph are ground
    // atom numbers; the two must not be mixed when asking a graph about a node.
    uint32_t predicate(const std::string& name) { return atom(name).predicate; }

    // #count{a;b}: over a in the program; over the ground atoms a and b in the ground program.
    ATOM aggregate(const std::string& text, bool ground) {
        AGGREGATEATOM aggregate;
        aggregate.function = AGGREGATEFUNCTION::create(AGGREGATE_COUNT);
        // Cuts the seven characters "#count{" and the closing brace: "#count{q}" has nine
        // characters, so substr(7, 1) leaves "q".
        const std::string inner = text.substr(7, text.size() - 8);
        std::istringstream in(inner);
        std::string element;
        int value = 0;
        while (std::getline(in, element, ';')) {
            // The first element fills the conjunction and later ones find it non-empty, so
            // #count{e1;e2} is an aggregate over e1 alone in the program form.
            if (!ground && aggregate.function->conjunction.empty())
                aggregate.function->conjunction.add(LITERAL(atom(element), false));
            // The running number gives every element its own term: #count{e1;e2} becomes the pairs
            // (1, e1) and (2, e2).
            if (ground) aggregate.function->ownSet().insert({TERM::integer(++value), groundAtom(element)});
        }
        return ATOM("#count", std::move(aggregate));
    }

    // Cuts the text at each separator, strips spaces and drops empty parts. An empty text thus
    // gives an empty list, which is how add() recognises a constraint. The head separator " v "
    // includes its spaces, so a v inside a name does not split it.
    static std::vector<std::string> split(const std::string& text, const std::string& separator) {
        std::vector<std::string> parts;
        size_t from = 0;
        while (true) {
            size_t at = text.find(separator, from);
            std::string part = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
            // For a blank part the search returns npos, so the whole part is erased; the next line
            // then computes npos + 1 = 0 and erases nothing more.
            part.erase(0, part.find_first_not_of(' '));
            part.erase(part.find_last_not_of(' ') + 1);
            if (!part.empty()) parts.push_back(part);
            if (at == std::string::npos) return parts;
            from = at + separator.size();
        }
    }

    void add(std::string statement) {
        // The text after the last full stop arrives as a statement too; being blank, it is
        // skipped, so an empty program text adds nothing.
        if (statement.find_first_not_of(" \n") == std::string::npos) return;
        // Without an arrow this is npos, and the substr below then takes the whole statement as
        // head.
        const size_t arrow = statement.find(":-");
        const std::vector<std::string> heads = split(statement.substr(0, arrow), " v ");
        // Both stay unset for a fact, so a rule without ":-" has no body rather than an empty one.
        // shapes() tests for this before it reads the body.
        std::optional<CONJUNCTION> body;
        std::optional<GCONJUNCTION> groundBody;
        if (arrow != std::string::npos) {
            body.emplace();
            groundBody.emplace();
            for (std::string literal : split(statement.substr(arrow + 2), ",")) {
                const bool negative = literal.starts_with("not ");
                // The sign is removed before the aggregate test, so "not #count{q}" is recognised
                // as a negative aggregate literal.
                if (negative) literal = literal.substr(4);
                const bool isAggregate = literal.starts_with("#count{");
                body->add(LITERAL(isAggregate ? aggregate(literal, false) : atom(literal), negative));
                // groundAtom() detects an aggregate by itself and builds it over ground atoms, so
                // the two bodies hold different aggregate objects for the same literal.
                groundBody->add({groundAtom(literal), negative});
            }
        }
        // With no head text the statement came with ":-", as a blank one has returned above, so
        // both bodies are set and may be dereferenced.
        if (heads.empty()) {
            constraints.push_back({*body, false});
            groundConstraints.push_back({*groundBody});
            return;
        }
        std::vector<ATOM> head;
        std::vector<uint32_t> groundHead;
        for (const std::string& h : heads) {
            head.push_back(atom(h));
            groundHead.push_back(groundAtom(h));
        }
        rules.emplace_back(std::move(head), std::move(body));
        groundRules.emplace_back(std::move(groundHead), std::move(groundBody));
    }

    std::string name(uint32_t p) const { return PREDICATES::name(p); }
    std::string groundName(uint32_t a) const { return name(groundAtoms.predicate(a)); }

    // The components in evaluation order, each as its node names joined by ",".
    template <class GRAPH>
    std::vector<std::string> order(const GRAPH& graph) const {
        // Component numbers are the evaluation order, so walking them from 0 upwards lists what
        // has to be evaluated first at the front.
        std::vector<std::string> result;
        for (uint32_t c = 0; c < graph.componentCount(); c++) {
            std::string text;
            for (uint32_t v : graph.componentNodes(c)) {
                if (!text.empty()) text += ",";
                // The graph type decides whether a node is a ground atom, named through its
                // predicate, or a predicate itself.
                text += GRAPH::GROUND ? groundName(v) : name(v);
            }
            result.push_back(text);
        }
        return result;
    }
    std::vector<std::string> order(int flags) const { return order(ProgramGraph(rules, constraints, flags)); }
    std::vector<std::string> groundOrder(int flags) const {
        return order(GDG(groundRules, groundConstraints, flags));
    }
};

using Names = std::vector<std::string>;

struct OrderCase {
    const char* name;
    // The registration order matters as it sets the relative node numbers, and these decide the
    // order of parts that do not depend on each other.
    std::vector<const char*> predicates;
    const char* text;
    int flags;
    Names expected;
};

TEST(DependencyGraph, EvaluationOrder) {
    // For q :- r. p :- not q. the plain graph has just the edge r -> q, so p is free to come
    // first: p, r, q. The ordering pass adds the wish q before p and gives r, q, p. In a negative
    // cycle the edge of the first rule, b -> a, wins whichever name is registered first, so b
    // precedes a in both cases.
    const std::vector<OrderCase> cases = {
        {"chain", {"a", "b", "c"}, "a :- b. b :- c.", ORDERED, {"c", "b", "a"}},
        {"mutual recursion", {"p", "q"}, "p :- q. q :- p.", ORDERED, {"p,q"}},
        {"two unrelated parts", {"a", "b", "c", "d"}, "a :- b. c :- d.", ORDERED, {"d", "c", "b", "a"}},
        {"negation, no ordering pass", {"q", "r", "p"}, "q :- r. p :- not q.", PLAIN, {"p", "r", "q"}},
        {"negation, ordering pass", {"q", "r", "p"}, "q :- r. p :- not q.", ORDERED, {"r", "q", "p"}},
        {"negative cycle, a first", {"a", "b"}, "a :- not b. b :- not a.", ORDERED, {"b", "a"}},
        {"negative cycle, b first", {"b", "a"}, "a :- not b. b :- not a.", ORDERED, {"b", "a"}},
        {"negative cycle with negations", {"a", "b"}, "a :- not b. b :- not a.", NEGATIONS, {"a,b"}},
        {"negation as edge", {"q", "p"}, "p :- not q.", NEGATIONS, {"q", "p"}},
        {"disjunction with negations", {"p", "q", "r"}, "p v q :- r.", NEGATIONS, {"r", "p,q"}},
        {"disjunction without negations", {"p", "q", "r"}, "p v q :- r.", PLAIN, {"r", "q", "p"}},
        {"aggregate literal", {"p", "q", "r", "aux"}, "p :- #count{q}. q :- r.", ORDERED, {"r", "q", "p"}},
        {"negative aggregate literal", {"p", "q"}, "p :- not #count{q}.", PLAIN, {"q", "p"}},
        {"constraints make no nodes", {"a", "b"}, ":- a. b.", ORDERED, {"b"}},
        {"no rules", {"a"}, "", ORDERED, {}},
    };
    for (const OrderCase& c : cases) {
        // Must run before the Program is built: names kept from the previous case would hold their
        // old numbers, and the two negative cycle cases, which differ just in registration order,
        // would test the same numbering.
        resetProgramTables();
        Program program(c.predicates, c.text);
        EXPECT_EQ(program.order(c.flags), c.expected) << c.name;
    }
}

TEST(DependencyGraph, NodesAndNumbering) {
    // r is listed last so that it has the largest number among the predicates of the rules; the
    // node count below depends on that.
    Program program({"p", "unused", "q", "r"}, "p :- q. q :- r.");
    ProgramGraph graph(program.rules, program.constraints, ORDERED);
    const uint32_t p = program.predicate("p"), unused = program.predicate("unused");
    // Every predicate number up to the largest one in a rule counts, the built-ins included.
    EXPECT_EQ(graph.nodeCount(), program.predicate("r") + 1);
    // An index inside the range need not be a node: "unused" has a number below r's but occurs in
    // no rule, so it gets no component.
    EXPECT_FALSE(graph.isNode(unused));
    EXPECT_FALSE(graph.isNode(BUILTIN_EQ));
    EXPECT_EQ(graph.componentOf(unused), NO_COMPONENT);
    // A number past the end is answered with NO_COMPONENT as well, so callers may ask about
    // predicates registered after the graph was built.
    EXPECT_EQ(graph.componentOf(graph.nodeCount() + 5), NO_COMPONENT);
    // The chain is evaluated r, q, p, which gives these the components 0, 1 and 2.
    EXPECT_EQ(graph.componentOf(p), 2u);
    EXPECT_EQ(graph.componentOfAtom(program.atom("q")), 1u);
    EXPECT_EQ(graph.componentOfAtom(program.atom("unused")), NO_COMPONENT);
    // An aggregate atom is located through the predicate inside it, here r, which has component 0.
    EXPECT_EQ(graph.componentOfAtom(program.aggregate("#count{r}", false)), 0u);
    EXPECT_EQ(graph.firstOccurrence(unused), nullptr);
    // An ASSERT rather than an EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(graph.firstOccurrence(p), nullptr);
    EXPECT_EQ(graph.firstOccurrence(p)->predicate, p);
}

TEST(DependencyGraph, EdgeRecords) {
    Program program({"p", "q", "r", "s"}, "p v q :- r, not s.");
    ProgramGraph plain(program.rules, program.constraints, PLAIN);
    const int p = program.predicate("p"), q = program.predicate("q"), r = program.predicate("r"),
              s = program.predicate("s");
    // The negative literal is recorded once per head atom, s -> p and s -> q, even though these
    // flags keep it out of the successor lists.
    ASSERT_EQ(plain.negativeEdges().size(), 2u);
    const std::vector<std::pair<int, int>> expected = {{s, p}, {s, q}};
    for (size_t i = 0; i < expected.size(); i++) {
        const NegativeEdge& e = plain.negativeEdges()[i];
        EXPECT_EQ(std::make_pair((int)e.from, (int)e.to), expected[i]) << i;
    }
    // Successor lists in insertion order: without negations only r's edges.
    auto list = [](const DepGraphBase& g, int v) {
        std::vector<uint32_t> successors;
        g.forEachSuccessor(v, [&](uint32_t w) { successors.push_back(w); });
        return successors;
    };
    EXPECT_EQ(list(plain, r), (std::vector<uint32_t>{(uint32_t)p, (uint32_t)q}));
    // s occurs just negatively, so it is a node with no successors here, and p lacks the edge to
    // its head partner q.
    EXPECT_TRUE(list(plain, s).empty());
    EXPECT_TRUE(list(plain, p).empty());
    ProgramGraph full(program.rules, program.constraints, NEGATIONS);
    // With negations the head pair p v q links both ways, q -> p and p -> q, and the edges from s
    // join the lists.
    EXPECT_EQ(list(full, q), (std::vector<uint32_t>{(uint32_t)p}));
    EXPECT_EQ(list(full, p), (std::vector<uint32_t>{(uint32_t)q}));
    EXPECT_EQ(list(full, s), (std::vector<uint32_t>{(uint32_t)p, (uint32_t)q}));
}

struct ClassCase {
    const char* name;
    std::vector<const char*> predicates;
    const char* text;
    // cyclic also holds when a rule has a head atom in its own body, whatever its sign. hcf fails
    // when two head atoms of one rule share a component. stronglyHcf fails for that and also for a
    // head atom in its own body, so p :- p. is hcf but not strongly hcf.
    bool cyclic, hcf, stronglyHcf;
};

// Whole-graph answers, for the program graph (names only) and for the ground graph of the
// same propositional program (no flags): they must agree.
TEST(DependencyGraph, WholeGraphClassification) {
    const std::vector<ClassCase> cases = {
        {"no rules", {}, "", false, true, true},
        {"acyclic chain", {"a", "b"}, "a :- b.", false, true, true},
        {"positive loop", {"p", "q", "r"}, "p :- q. q :- p, r.", true, true, true},
        {"self loop", {"p"}, "p :- p.", true, true, false},
        {"negative self loop", {"p"}, "p :- not p.", true, true, false},
        {"head cycle", {"a", "b", "c"}, "a v b :- c. a :- b. b :- a.", true, false, false},
        {"disjunction without cycle", {"a", "b"}, "a v b.", false, true, true},
        {"head atom in the body", {"p", "q"}, "p v q :- p.", true, true, false},
        {"aggregate is no self loop", {"p", "q"}, "p :- #count{q}. q :- r.", false, true, true},
    };
    // Neither graph has negative edges here, so for p :- not p. the cyclic answer does not come
    // from a successor edge but from the rule having its head in its body.
    for (const ClassCase& c : cases) {
        resetProgramTables();
        Program program(c.predicates, c.text);
        ProgramGraph graph(program.rules, program.constraints, PLAIN);
        GDG ground(program.groundRules, program.groundConstraints, 0);
        // Both graphs answer through the common base class, which lets one set of expectations
        // cover predicates and ground atoms alike.
        for (const DepGraphBase* g : {(const DepGraphBase*)&graph, (const DepGraphBase*)&ground}) {
            const char* kind = g == &graph ? " (program)" : " (ground)";
            EXPECT_EQ(g->isCyclic(), c.cyclic) << c.name << kind;
            EXPECT_EQ(g->isHCF(), c.hcf) << c.name << kind;
            EXPECT_EQ(g->isStronglyHCF(), c.stronglyHcf) << c.name << kind;
            // Cached answers stay.
            EXPECT_EQ(g->isHCF(), c.hcf) << c.name << kind;
        }
    }
}

TEST(DependencyGraph, ComponentClassification) {
    // With negations: a negative cycle is one unstratified component, a disjunction one disjunctive.
    Program program({"a", "b", "p", "q", "r"}, "a :- not b. b :- not a. p v q :- a. r :- not p.");
    ProgramGraph graph(program.rules, program.constraints, NEGATIONS);
    ASSERT_EQ(program.order(graph), (Names{"a,b", "p,q", "r"}));
    // a and b reach each other through negative edges inside one component, which is what makes it
    // unstratified.
    EXPECT_FALSE(graph.isStratified(0));
    EXPECT_FALSE(graph.isDisjunctive(0));
    EXPECT_TRUE(graph.isStratified(1));
    EXPECT_TRUE(graph.isDisjunctive(1));
    // The negative edge p -> r runs between two components, so it leaves both of them stratified.
    EXPECT_TRUE(graph.isStratified(2));
    EXPECT_FALSE(graph.isDisjunctive(2));
    EXPECT_TRUE(graph.isCyclic(0));
    // Cyclic through the head pair alone: no rule leads from p to q or back, but with negations p
    // v q links them in both directions.
    EXPECT_TRUE(graph.isCyclic(1));
    EXPECT_FALSE(graph.isCyclic(2));

    // Without negations the head pair of p v q :- p does not join p and q; q's component is still
    // marked self-recursive by the rule, so it is cyclic although q does not depend on itself.
    Program loop({"p", "q"}, "p v q :- p.");
    ProgramGraph plain(loop.rules, loop.constraints, PLAIN);
    // The body atom p gives the edges p -> p and p -> q and nothing leads back from q, so the two
    // stay apart with p first.
    ASSERT_EQ(loop.order(plain), (Names{"p", "q"}));
    EXPECT_TRUE(plain.isSelfRecursive(1));
    EXPECT_TRUE(plain.isCyclic(1));
    EXPECT_FALSE(plain.isDisjunctive(1));
    // The head atoms lie in different components, so there is no head cycle, yet the head atom p
    // in the rule's own body is enough to deny the strong form.
    EXPECT_TRUE(plain.isHCF(1));
    EXPECT_FALSE(plain.isStronglyHCF(1));
}

// The rules under each component as text, exit rules and recursive ones apart.
template <class GRAPH>
std::vector<std::pair<std::string, std::string>> rulesText(const GRAPH& graph) {
    // One pair per component in evaluation order, exit rules first. Each rule is followed by a
    // space, which is why the expected texts end in one. A component without rules gives two empty
    // strings.
    std::vector<std::pair<std::string, std::string>> result;
    for (uint32_t c = 0; c < graph.componentCount(); c++) {
        std::ostringstream exits, recursives;
        for (auto* rule : graph.componentRules(c).exitRules()) exits << *rule << ' ';
        for (auto* rule : graph.componentRules(c).recursiveRules()) recursives << *rule << ' ';
        result.emplace_back(exits.str(), recursives.str());
    }
    return result;
}

TEST(DependencyGraph, RulesPerComponent) {
    Program program({"p", "q", "r", "a", "b", "c"},
                    "p :- q. q :- p, r. r. a v b :- c. a :- b. b :- a. c :- not a.");
    ProgramGraph graph(program.rules, program.constraints, ORDERED);
    // c :- not a asks for a before c, but a v b :- c already needs c before a. The ordering pass
    // gives way to the positive dependency, so c stays in front of {a,b}.
    ASSERT_EQ(program.order(graph), (Names{"r", "p,q", "c", "a,b"}));
    using Text = std::vector<std::pair<std::string, std::string>>;
    // A rule counts as recursive as soon as one positive body atom lies in the component: q :- p,
    // r is recursive through p although r is outside, while a v b :- c is an exit rule.
    EXPECT_EQ(rulesText(graph), (Text{{"r. ", ""},
                                      {"", "p :- q. q :- p, r. "},
                                      {"c :- not a. ", ""},
                                      {"a v b :- c. ", "a :- b. b :- a. "}}));
    // a :- b. b :- a. put both head atoms of a v b into component 3, which is a head cycle.
    EXPECT_FALSE(graph.isHCF(3));

    // One disjunctive rule under two components: recursive in q's, exit in p's.
    Program split({"p", "q", "r"}, "p v q :- q, r.");
    ProgramGraph two(split.rules, split.constraints, PLAIN);
    ASSERT_EQ(split.order(two), (Names{"r", "q", "p"}));
    // r occurs in a body and heads no rule, so it has a component with two empty lists.
    EXPECT_EQ(rulesText(two), (Text{{"", ""}, {"", "p v q :- q, r. "}, {"p v q :- q, r. ", ""}}));

    // An aggregate literal never makes a rule recursive, not even over its own component.
    Program aggregate({"p", "q"}, "p :- #count{q}. q :- p.");
    ProgramGraph withAggregate(aggregate.rules, aggregate.constraints, ORDERED);
    // The aggregate still creates a dependency, q before p, and with q :- p this closes the cycle
    // that joins the two.
    ASSERT_EQ(aggregate.order(withAggregate), (Names{"p,q"}));
    // Exit rules are stored before recursive ones, and this is the index where the latter begin: p
    // :- #count{q} is at 0 and q :- p at 1.
    EXPECT_EQ(withAggregate.componentRules(0).firstRecursive, 1u);
    // Comparing addresses shows that the graph refers to the caller's rules and keeps no copies of
    // its own.
    EXPECT_EQ(withAggregate.componentRules(0).exitRules()[0], &aggregate.rules[0]);

    // The ground graph sorts ground rules the same way.
    GDG ground(program.groundRules, program.groundConstraints, G::WITH_NEGATIONS);
    EXPECT_EQ(rulesText(ground).size(), ground.componentCount());
    // With negations, c :- not a also pulls c into the component of a and b, so component numbers
    // differ from those above. The component is therefore looked up through p, whose two rules are
    // unaffected.
    EXPECT_EQ(ground.componentRules(ground.componentOf(program.groundAtom("p"))).recursiveRules().size(), 2u);
}

TEST(DependencyGraph, ConstraintsPerComponent) {
    Program program({"a", "b", "c", "p", "e"},
                    "a :- b. b :- c. p :- c. :- a, c. :- e, p. :- not e, p. :- not e. :- c, not e, b.");
    for (int flags : {ORDERED, NEGATIONS}) {
        ProgramGraph graph(program.rules, program.constraints, flags);
        // The mask passes on just the negation flag, so for ORDERED the ground graph is built with
        // flags 0.
        GDG ground(program.groundRules, program.groundConstraints, flags & G::WITH_NEGATIONS);
        auto listed = [](const auto& g, uint32_t node) {
            // Takes a node rather than a component number, as the numbering may differ between the
            // flag sets and the two graph types.
            std::ostringstream text;
            for (const auto& constraint : g.componentConstraints(g.componentOf(node)))
                text << constraint << ' ';
            return text.str();
        };
        // Under the latest component of its nodes; a positive non-node drops it, a negative one is
        // ignored, a constraint without nodes is nowhere.
        EXPECT_EQ(listed(graph, program.predicate("a")), ":- a, c. ") << flags;
        // The text has "not e" first, but a body stores its positive literals ahead of the
        // negative ones, so it prints as p, not e.
        EXPECT_EQ(listed(graph, program.predicate("p")), ":- p, not e. ") << flags;
        EXPECT_EQ(listed(graph, program.predicate("b")), ":- c, b, not e. ") << flags;
        // c occurs in two constraints, but a and b are evaluated after it, so those constraints
        // wait for the later components.
        EXPECT_EQ(listed(graph, program.predicate("c")), "") << flags;
        EXPECT_EQ(listed(ground, program.groundAtom("a")), ":- a, c. ") << flags;
        EXPECT_EQ(listed(ground, program.groundAtom("p")), ":- p, not e. ") << flags;
        // Of the five constraints, three are placed. The sum shows that none of them is listed
        // twice and that :- e, p and :- not e appear under no component.
        size_t total = 0;
        for (uint32_t c = 0; c < graph.componentCount(); c++) total += graph.componentConstraints(c).size();
        EXPECT_EQ(total, 3u);
    }
}

TEST(DependencyGraph, GroundAggregateEdges) {
    // The set atoms of an aggregate lead to it, once per head atom of the rule; they become
    // nodes although no rule mentions them.
    Program program({"h", "k", "e1", "e2"}, "h v k :- #count{e1;e2}.");
    // The ground atom of the aggregate literal itself, which is a node between its set atoms and
    // the head.
    const uint32_t aggregate = program.groundRules[0].body[0].atom;
    const uint32_t e1 = program.groundAtom("e1"), e2 = program.groundAtom("e2");
    GDG graph(program.groundRules, program.groundConstraints, 0);
    EXPECT_TRUE(graph.isNode(e1));
    EXPECT_TRUE(graph.isNode(e2));
    std::vector<uint32_t> successors;
    graph.forEachSuccessor(e1, [&](uint32_t w) { successors.push_back(w); });
    // Two equal entries, one for h and one for k: repeated edges are kept in the lists.
    EXPECT_EQ(successors, (std::vector<uint32_t>{aggregate, aggregate}));
    EXPECT_LT(graph.componentOf(e2), graph.componentOf(aggregate));
    // Evaluation goes from the set atoms to the aggregate and then to the head, so the aggregate
    // can be computed before h needs it.
    EXPECT_LT(graph.componentOf(aggregate), graph.componentOf(program.groundAtom("h")));
}

TEST(DependencyGraph, PrintLayout) {
    Program program({"q", "p"}, "p :- not q. :- p.");
    // p is registered right after q, so it has the largest number, and the matrix has p + 1 rows
    // and columns, built-in predicates included.
    const uint32_t q = program.predicate("q"), size = program.predicate("p") + 1;
    std::string zeros, qRow;
    for (uint32_t i = 0; i < size; i++) {
        zeros += "0 ";
        // Column q + 1 is p, so this row shows the single edge q -> p.
        qRow += i == q + 1 ? "1 " : "0 ";
    }
    std::string matrix, matrixWithNegation;
    for (uint32_t v = 0; v < size; v++) {
        matrix += zeros + "\n";
        // The negative edge is a successor edge just in the graph with negations; the other matrix
        // is zero throughout.
        matrixWithNegation += (v == q ? qRow : zeros) + "\n";
    }
    std::ostringstream without, with;
    ProgramGraph(program.rules, program.constraints, ORDERED).print(without);
    // The printed components count from 1, whereas componentOf() counts from 0. Without negations
    // the head of the output carries the three whole-graph verdicts, and each component states
    // whether it is hcf, strongly hcf and cyclic.
    EXPECT_EQ(without.str(), "DEPGRAPH: (" + std::to_string(size) +
                                 " atoms, 2 components)\n"
                                 "DEPGRAPH::isCyclic() : false\n"
                                 "DEPGRAPH::isHCF() : true\n"
                                 "DEPGRAPH::isStronglyHCF() : true\n"
                                 "\n"
                                 "q p \n" +
                                 matrix +
                                 "\n"
                                 "COMPONENT 1:  hcf  strongly hcf  acyclic\n"
                                 "   { q }\n"
                                 "COMPONENT 2:  hcf  strongly hcf  acyclic\n"
                                 "   { p }\n"
                                 "   p :- not q.\n"
                                 "   :- p.\n");
    ProgramGraph(program.rules, program.constraints, NEGATIONS).print(with);
    // With negations the whole-graph verdicts are left out, and the components are described as
    // stratified and disjunctive instead. Names, order and the placed rules are the same as above.
    EXPECT_EQ(with.str(), "DEPGRAPH: (" + std::to_string(size) +
                              " atoms, 2 components)\n"
                              "\n"
                              "q p \n" +
                              matrixWithNegation +
                              "\n"
                              "COMPONENT 1:  stratified  not disjunctive\n"
                              "   { q }\n"
                              "COMPONENT 2:  stratified  not disjunctive\n"
                              "   { p }\n"
                              "   p :- not q.\n"
                              "   :- p.\n");
}

TEST(DependencyGraph, PrintEmptyAndGround) {
    std::ostringstream empty;
    // With no nodes the name line, the matrix and the component list are empty, so three line ends
    // remain after the verdicts.
    ProgramGraph({}, {}, ORDERED).print(empty);
    EXPECT_EQ(empty.str(),
              "DEPGRAPH: (0 atoms, 0 components)\n"
              "DEPGRAPH::isCyclic() : false\n"
              "DEPGRAPH::isHCF() : true\n"
              "DEPGRAPH::isStronglyHCF() : true\n"
              "\n\n\n");

    // A ground graph lists its atoms, with -satlike as their numbers.
    Program program({"a", "b"}, "a v b.");
    std::vector<GRULE> rules = {program.groundRules.back()};
    const uint32_t a = program.groundAtom("a"), b = program.groundAtom("b");
    GDG graph(rules, {}, G::WITH_NEGATIONS);
    std::ostringstream text;
    graph.print(text);
    const std::string out = text.str();
    EXPECT_NE(out.find("COMPONENT 1:  stratified  disjunctive\n   { a , b }\n   a v b.\n"), std::string::npos)
        << out;
    // A global switch that print() reads when it runs, so the same graph prints names before and
    // numbers now. It is set back right after printing, as later tests would otherwise get numbers
    // too.
    satlike = true;
    std::ostringstream numbers;
    graph.print(numbers);
    satlike = false;
    EXPECT_NE(numbers.str().find("   { " + std::to_string(a) + " , " + std::to_string(b) + " }\n"),
              std::string::npos);
}

TEST(DependencyGraph, PrintDependencyGraphsSections) {
    FreshGroundAtoms fresh;
    Program program({"p", "q"}, "p :- q.");
    // The function takes no stream and writes to standard output, so the text has to be captured
    // around the call.
    testing::internal::CaptureStdout();
    printDependencyGraphs(program.rules, program.constraints, program.groundRules, program.groundConstraints);
    const std::string out = testing::internal::GetCapturedStdout();
    const char* heads[] = {
        "The nonground DG without negation and disjunction uses Zirra's ordering.\n"
        "DG with negations and disjunctions:\n\nDEPGRAPH: (",
        "\n\n\nDG without negations and disjunctions:\n\nDEPGRAPH: (",
        "\n\n\nGDG with negations and disjunctions:\n\nDEPGRAPH: (",
        "\n\n\nGDG without negations and disjunctions:\n\nDEPGRAPH: ("};
    size_t at = 0;
    for (const char* head : heads) {
        // Each search starts at the previous hit, so the sections must appear in this order. The
        // leading line breaks keep "DG without" from matching inside "GDG without".
        at = out.find(head, at);
        // Stops at the first missing section, as npos is no useful start for the next search.
        ASSERT_NE(at, std::string::npos) << head;
    }
    EXPECT_TRUE(out.ends_with("   p :- q.\n\n\n"));
}

// A rule as the graphs see it: head nodes, and body nodes with their sign.
struct RuleShape {
    std::vector<uint32_t> head;
    // The flag is true for a negative literal.
    std::vector<std::pair<uint32_t, bool>> body;
};

template <class GRAPH, class RULETYPE>
std::vector<RuleShape> shapes(const std::vector<RULETYPE>& rules) {
    std::vector<RuleShape> result;
    for (const RULETYPE& rule : rules) {
        RuleShape shape;
        // The two rule types have different members: ground heads are node numbers already,
        // program heads are atoms. The branch for the other type is discarded at compile time.
        if constexpr (GRAPH::GROUND) {
            shape.head = rule.head;
            // Literals are stored positive first, so the position alone gives the sign: from
            // firstNegative() on they are negative.
            const auto literals = rule.body.literals();
            for (size_t j = 0; j < literals.size(); j++)
                shape.body.emplace_back(literals[j].atom, j >= rule.body.firstNegative());
        } else {
            // A literal is reduced to its predicate, which suits programs without aggregates, such
            // as the random ones below; an aggregate would have to be followed to the predicates
            // inside it.
            for (const ATOM& h : rule.head) shape.head.push_back(h.predicate);
            if (rule.body) {
                const auto& literals = rule.body->literals();
                for (size_t j = 0; j < literals.size(); j++)
                    shape.body.emplace_back(literals[j].atom.predicate, j >= rule.body->firstNegative());
            }
        }
        result.push_back(std::move(shape));
    }
    return result;
}

// Checks a graph against the straightforward construction: an edge for every ordered pair of head
// atoms of a rule (with negations), every body-to-head edge, the same search over the written-out
// lists. Components and their order, the head-to-head verdicts and every successor count agree.
template <class GRAPH>
void expectMatchesPairwise(const GRAPH& graph, const std::vector<RuleShape>& rules, int flags,
                           const std::string& where) {
    const bool withNegations = flags & G::WITH_NEGATIONS;
    const uint32_t n = graph.nodeCount();
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    std::vector<NegativeEdge> negatives;
    // Numbers in the range that occur in no rule must stay non-nodes, or the reference would count
    // components the graph does not have.
    std::vector<uint8_t> present(n, 0);
    for (const RuleShape& rule : rules) {
        const auto& h = rule.head;
        for (uint32_t a : h) present[a] = 1;
        for (size_t a = 0; a < h.size() && withNegations; a++)
            for (size_t b = a + 1; b < h.size(); b++) {
                // The order of insertion is part of the comparison, as the search visits
                // successors in list order and the numbering follows from that. A head a v b v c
                // adds b->a, a->b, c->a, a->c, c->b, b->c. A name repeated in a head gives edges
                // to itself.
                pairs.emplace_back(h[b], h[a]);
                pairs.emplace_back(h[a], h[b]);
            }
        for (auto [from, negative] : rule.body) {
            present[from] = 1;
            for (uint32_t to : h) {
                // A negative edge enters the lists just with negations, but it is recorded on the
                // next line in either case, because the ordering pass works from that record.
                if (!negative || withNegations) pairs.emplace_back(from, to);
                if (negative) negatives.push_back({from, to});
            }
        }
    }
    const FlatGraph lists = flatGraphFromPairs(n, pairs);
    // The clique lists are empty since the head pairs are written out as plain edges.
    const ComponentNumbering reference =
        evaluationOrder(lists, FlatGraph(), present, negatives, flags & G::ORDERING_PASS);
    // A failed ASSERT leaves this function at once, which matters here: headInside is sized by the
    // reference count and the last loop asks the graph about the same component numbers.
    ASSERT_EQ(graph.componentCount(), reference.count) << where;
    for (uint32_t v = 0; v < n; v++) {
        ASSERT_EQ(graph.componentOf(v), reference.componentOf[v]) << where << " node " << v;
        std::vector<uint32_t> expected(lists.successors(v).begin(), lists.successors(v).end()), actual;
        graph.forEachSuccessor(v, [&](uint32_t w) { actual.push_back(w); });
        // Both lists are sorted because the graph may produce the same edges in another order.
        // Repeated edges remain, so their number is compared too.
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        ASSERT_EQ(actual, expected) << where << " node " << v;
    }
    // Marks a component when two head positions of one rule fall into it. This is done with and
    // without negations, as the verdict depends on where the head atoms end up, not on edges
    // between them. A head a v a marks its component as well.
    std::vector<uint8_t> headInside(reference.count, 0);
    for (const RuleShape& rule : rules)
        for (size_t a = 0; a < rule.head.size(); a++)
            for (size_t b = a + 1; b < rule.head.size(); b++)
                if (reference.componentOf[rule.head[a]] == reference.componentOf[rule.head[b]])
                    headInside[reference.componentOf[rule.head[a]]] = 1;
    for (uint32_t c = 0; c < reference.count; c++)
        ASSERT_EQ(graph.hasHeadEdge(c), (bool)headInside[c]) << where << " component " << c;
}

// Small random programs over six names, with disjunctive heads (a name may repeat in a head),
// positive and negative bodies, as program graph and as ground graph under every flag set.
TEST(DependencyGraph, RandomDisjunctiveProgramsMatchPairwiseConstruction) {
    FreshGroundAtoms fresh;
    // A fixed seed lets a failing round be repeated.
    uint32_t seed = 777;
    // The multiplication wraps modulo 2^32, which is defined for unsigned numbers. The low bits of
    // such a generator repeat after few steps, so they are shifted out before the callers take
    // remainders.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    const std::vector<const char*> names = {"a", "b", "c", "d", "e", "f"};
    for (int round = 0; round < 300; round++) {
        std::string text;
        const uint32_t ruleCount = 1 + next() % 6;
        for (uint32_t r = 0; r < ruleCount; r++) {
            // One to four head atoms and zero to two body literals, so facts occur but constraints
            // do not.
            const uint32_t headSize = 1 + next() % 4, bodySize = next() % 3;
            for (uint32_t k = 0; k < headSize; k++) text += (k ? " v " : "") + std::string(names[next() % 6]);
            for (uint32_t k = 0; k < bodySize; k++)
                text += (k ? ", " : " :- ") + std::string(next() % 3 == 0 ? "not " : "") + names[next() % 6];
            text += ". ";
        }
        Program program(names, text);
        for (int flags :
             {0, int(G::WITH_NEGATIONS), int(G::ORDERING_PASS), G::ORDERING_PASS | G::WITH_NEGATIONS}) {
            // The program text and the flags go into the failure message, so a failing case can be
            // rebuilt by hand.
            const std::string where = text + " flags " + std::to_string(flags);
            GDG ground(program.groundRules, program.groundConstraints, flags);
            expectMatchesPairwise(ground, shapes<GDG>(program.groundRules), flags, where + " (ground)");
            // Program graphs get NAMES_ONLY on top of the flags under test, while the ground graph
            // above is built without it.
            ProgramGraph graph(program.rules, program.constraints, flags | G::NAMES_ONLY);
            expectMatchesPairwise(graph, shapes<ProgramGraph>(program.rules), flags, where + " (program)");
        }
    }
}

// The process's peak resident memory in kB, and its reset to the current resident size.
void resetPeakMemory() {
    // On Linux, writing 5 to this file resets the peak value that peakMemory() reads. Where the
    // file cannot be opened, the write has no effect.
    std::ofstream("/proc/self/clear_refs") << "5";
}
long peakMemory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The line reads like "VmHWM:   1234 kB": six characters are cut, and stol skips the blanks
    // and stops at the unit.
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    // Without such a line both readings of a caller are -1, so the growth comes out as 0 and a
    // limit on it holds trivially.
    return -1;
}

// The ground atoms name(0), ..., name(n - 1).
std::vector<uint32_t> numberedAtoms(const char* name, uint32_t n) {
    const uint32_t predicate = PREDICATES::add(name, 1, KIND_IDB).first;
    std::vector<uint32_t> atoms(n);
    for (uint32_t i = 0; i < n; i++) {
        const TERM argument = TERM::integer((int32_t)i);
        // Position i holds the number of name(i); callers go through this list instead of assuming
        // that the numbers are consecutive.
        atoms[i] = groundAtoms.intern(predicate, &argument, 1);
    }
    return atoms;
}

// h0 v ... v h99999 :- b.  b :- h0, h1.  One rule with a hundred thousand head atoms: the head
// atoms reach each other through one clique, so the graph stays linear in memory, where an edge
// per pair of head atoms would take ten billion.
TEST(DependencyGraph, HundredThousandAtomHead) {
    // Declared first and therefore destroyed last, after the rules and graphs that hold atom
    // numbers.
    GroundAtomsRestored restore;
    const uint32_t n = 100000;
    const std::vector<uint32_t> head = numberedAtoms("wide_h", n);
    const uint32_t b = groundAtoms.intern(PREDICATES::add("wide_b", 0, KIND_IDB).first, nullptr, 0);
    std::vector<GRULE> rules;
    rules.emplace_back(head, GCONJUNCTION({{b, false}}));
    rules.emplace_back(std::vector<uint32_t>{b}, GCONJUNCTION({{head[0], false}, {head[1], false}}));

    // Interning the atoms and building the rules has already raised the peak. Resetting it here
    // leaves the growth caused by the graphs.
    resetPeakMemory();
    const long before = peakMemory();
    GDG with(rules, {}, G::WITH_NEGATIONS);
    GDG without(rules, {}, 0);
    // Both graphs are still alive at this point, so the limit of 64 MB covers the two together.
    const long grown = peakMemory() - before;
    RecordProperty("peak_kb", std::to_string(grown));
    EXPECT_LT(grown, 64 * 1024) << "kB";

    // With negations the clique and b make one disjunctive component.
    ASSERT_EQ(with.componentCount(), 1u);
    // The hundred thousand head atoms and b.
    EXPECT_EQ(with.componentNodes(0).size(), n + 1);
    EXPECT_TRUE(with.isDisjunctive(0));
    uint64_t successors = 0;
    with.forEachSuccessor(head[n - 1], [&](uint32_t) { successors++; });
    // The last head atom occurs in no body, so its successors are just the other n - 1 members of
    // the clique, produced one by one though they are not stored as pairs.
    EXPECT_EQ(successors, n - 1);
    // Without, only b, h0 and h1 form a cycle, and it holds two head atoms of the rule.
    ASSERT_EQ(without.componentCount(), n - 1);
    const uint32_t c = without.componentOf(b);
    EXPECT_EQ(without.componentOf(head[0]), c);
    EXPECT_EQ(without.componentOf(head[1]), c);
    EXPECT_EQ(without.componentNodes(c).size(), 3u);
    EXPECT_TRUE(without.hasHeadEdge(c));
    // h0 and h1 are joined by the rules for b, not by a head edge, and two head atoms of one rule
    // in one component already break the property.
    EXPECT_FALSE(without.isHCF());
    // The remaining head atoms depend on b, so its component has to be evaluated before theirs.
    for (uint32_t i = 2; i < n; i++) ASSERT_LT(c, without.componentOf(head[i]));
}

// A ground chain x1 :- x0, x2 :- x1, ...: a million singleton components in chain order, and
// closed into a ring, one component of a million atoms. The recursive search would nest a million
// calls deep.
TEST(DependencyGraph, MillionAtomGroundChain) {
    GroundAtomsRestored restore;
    const uint32_t n = 1000000;
    const std::vector<uint32_t> atoms = numberedAtoms("chain_x", n);
    std::vector<GRULE> rules;
    // Room for the n - 1 chain rules and the closing rule added later. That last insertion happens
    // while the first graph is alive and pointing into the vector, so it must not move the rules.
    rules.reserve(n);
    for (uint32_t i = 1; i < n; i++)
        rules.emplace_back(std::vector<uint32_t>{atoms[i]}, GCONJUNCTION({{atoms[i - 1], false}}));

    auto started = std::chrono::steady_clock::now();
    GDG chain(rules, {}, 0);
    const double chainSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // x0 is defined by no rule but occurs in a body, so it counts as a node and the total is n.
    ASSERT_EQ(chain.componentCount(), n);
    for (uint32_t i = 1; i < n; i++) ASSERT_LT(chain.componentOf(atoms[i - 1]), chain.componentOf(atoms[i]));
    EXPECT_FALSE(chain.isCyclic());
    EXPECT_EQ(chain.componentRules(chain.componentOf(atoms[n - 1])).exitRules().size(), 1u);

    // x0 :- x999999 closes the chain, so from here on each atom depends on itself through all the
    // others.
    rules.emplace_back(std::vector<uint32_t>{atoms[0]}, GCONJUNCTION({{atoms[n - 1], false}}));
    started = std::chrono::steady_clock::now();
    GDG ring(rules, {}, 0);
    const double ringSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(ring.componentCount(), 1u);
    EXPECT_EQ(ring.componentNodes(0).size(), n);
    // Every body atom now lies in the one component, so the rules that were exit rules in the
    // chain have become recursive.
    EXPECT_EQ(ring.componentRules(0).recursiveRules().size(), n);
    EXPECT_TRUE(ring.isCyclic());
    // Each rule has a single head atom, so even one huge cycle cannot contain two head atoms of
    // the same rule.
    EXPECT_TRUE(ring.isHCF());
    // The times are reported but not checked, so a slow machine does not fail the test.
    RecordProperty("chain_seconds", std::to_string(chainSeconds));
    RecordProperty("ring_seconds", std::to_string(ringSeconds));
    std::cout << "ground chain of " << n << " atoms: " << chainSeconds << " s, ring: " << ringSeconds
              << " s\n";
}

}  // namespace
