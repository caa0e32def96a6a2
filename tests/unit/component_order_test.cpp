// Component search and evaluation order on bare graphs of node indices.
#include "model/component_order.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// The search exactly as the recursive formulation states it, as a reference for small graphs.
ComponentSearch recursiveSearch(const FlatGraph& g, std::span<const uint8_t> present) {
    const uint32_t m = g.size();
    ComponentSearch r;
    r.componentOf.assign(m, NO_COMPONENT);
    std::vector<uint32_t> visit(m, 0), low(m, 0), stack;
    std::vector<uint8_t> onStack(m, 0);
    uint32_t counter = 0, c = 0, s = 0;
    std::function<bool(uint32_t)> visitNode = [&](uint32_t v) {
        visit[v] = low[v] = ++counter;
        stack.push_back(v);
        onStack[v] = 1;
        for (uint32_t w : g.successors(v)) {
            if (visit[w] == 0) {
                if (visitNode(w)) r.recorded.emplace_back(v, w);
                low[v] = std::min(low[v], low[w]);
            } else if (visit[w] < visit[v]) {
                if (onStack[w])
                    low[v] = std::min(low[v], visit[w]);
                else if (visit[w] < low[v])
                    r.recorded.emplace_back(v, w);
            }
        }
        if (low[v] != visit[v]) return false;
        c++;
        uint32_t x;
        do {
            x = stack.back();
            stack.pop_back();
            onStack[x] = 0;
            if (!present.empty() && !present[x]) {
                s++;
            } else {
                r.componentOf[x] = c - 1 - s;
                r.count = std::max(r.count, c - s);
            }
        } while (x != v);
        return true;
    };
    for (uint32_t v = 0; v < m; v++)
        if (!visit[v]) visitNode(v);
    return r;
}

std::vector<uint32_t> order(uint32_t n, const Pairs& adjacency, const std::vector<DEPEDGE>& edges = {},
                            bool pass = false, const std::vector<uint8_t>& present = {}) {
    return evaluationOrder(flatGraphFromPairs(n, adjacency), present, edges, pass).componentOf;
}

constexpr uint32_t NONE = NO_COMPONENT;

TEST(FlatGraph, ListsKeepInsertionOrderAndRepeats) {
    FlatGraph g = flatGraphFromPairs(4, Pairs{{2, 1}, {0, 3}, {2, 0}, {2, 1}});
    EXPECT_EQ(g.size(), 4u);
    EXPECT_EQ(std::vector<uint32_t>(g.successors(2).begin(), g.successors(2).end()),
              (std::vector<uint32_t>{1, 0, 1}));
    EXPECT_TRUE(g.successors(1).empty());
    EXPECT_TRUE(g.successors(3).empty());
}

struct OrderCase {
    const char* name;
    uint32_t nodes;
    Pairs adjacency;
    std::vector<DEPEDGE> edges;
    bool pass;
    std::vector<uint8_t> present;
    std::vector<uint32_t> expected;
};

// Node names in comments; an edge u -> v means v depends on u (u is used by a rule defining v).
TEST(EvaluationOrder, Table) {
    const std::vector<OrderCase> cases = {
        {"empty", 0, {}, {}, false, {}, {}},
        // a :- b. b :- c.  with a=0 b=1 c=2
        {"chain", 3, {{1, 0}, {2, 1}}, {}, false, {}, {2, 1, 0}},
        // p :- q. q :- p.
        {"mutual recursion", 2, {{1, 0}, {0, 1}}, {}, false, {}, {0, 0}},
        // a :- b. c :- d.  a=0 b=1 c=2 d=3: order d, c, b, a
        {"two groups", 4, {{1, 0}, {3, 2}}, {}, false, {}, {3, 2, 1, 0}},
        // q :- r. p :- not q.  q=0 r=1 p=2, no pass: p, r, q
        {"negative without pass", 3, {{1, 0}}, {{0, 2, 0}}, false, {}, {2, 1, 0}},
        // the same with the ordering pass: r, q, p
        {"negative with pass", 3, {{1, 0}}, {{0, 2, 0}}, true, {}, {1, 0, 2}},
        // a :- not b. b :- not a.  a=0 b=1: {b,a,0} first, the opposite one ignored; b before a
        {"opposite negatives a first", 2, {}, {{1, 0, 0}, {0, 1, 0}}, true, {}, {1, 0}},
        // the same rules with b numbered first (b=0, a=1): still b before a
        {"opposite negatives b first", 2, {}, {{0, 1, 0}, {1, 0, 0}}, true, {}, {0, 1}},
        // head edges alone change nothing in the pass
        {"head edges ignored", 2, {}, {{0, 1, 1}, {1, 0, 1}}, true, {}, {1, 0}},
        // p :- not q. q :- r. r :- p.  p=0 q=1 r=2: p -> r -> q closes a cycle with the negative
        // edge q -> p, so the pass keeps the order p, r, q
        {"negative closed by a cycle", 3, {{2, 1}, {0, 2}}, {{1, 0, 0}}, true, {}, {0, 2, 1}},
        // indices 0 and 2 are no nodes: a=1 :- b=3
        {"absent indices", 4, {{3, 1}}, {}, false, {0, 1, 0, 1}, {NONE, 1, NONE, 0}},
    };
    for (const OrderCase& c : cases) {
        EXPECT_EQ(order(c.nodes, c.adjacency, c.edges, c.pass, c.present), c.expected) << c.name;
    }
}

TEST(ComponentSearch, MatchesRecursiveFormulationOnRandomGraphs) {
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 300; round++) {
        const uint32_t n = 1 + next() % 12;
        const uint32_t m = next() % (3 * n);
        Pairs pairs;
        for (uint32_t i = 0; i < m; i++) pairs.emplace_back(next() % n, next() % n);
        // Nodes without edges are sometimes absent, as indices that are no node are.
        std::vector<uint8_t> present(n);
        for (uint32_t v = 0; v < n; v++) present[v] = next() % 5 != 0;
        for (auto [from, to] : pairs) present[from] = present[to] = 1;
        const FlatGraph g = flatGraphFromPairs(n, pairs);
        const ComponentSearch a = searchComponents(g, present), b = recursiveSearch(g, present);
        ASSERT_EQ(a.componentOf, b.componentOf) << "round " << round;
        ASSERT_EQ(a.count, b.count);
        ASSERT_EQ(a.recorded, b.recorded);
    }
}

// A path of a million nodes, built in both directions: one long component search path of
// singleton components, and one single component of all nodes. The recursive formulation
// would need a million nested calls here.
TEST(ComponentSearch, MillionNodeChain) {
    const uint32_t n = 1000000;
    Pairs forward, cycle;
    for (uint32_t v = 0; v + 1 < n; v++) forward.emplace_back(v, v + 1);
    cycle = forward;
    cycle.emplace_back(n - 1, 0);

    const auto started = std::chrono::steady_clock::now();
    const ComponentNumbering chain = evaluationOrder(flatGraphFromPairs(n, forward), {}, {}, false);
    const ComponentNumbering ring = evaluationOrder(flatGraphFromPairs(n, cycle), {}, {}, false);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    RecordProperty("seconds", std::to_string(seconds));

    ASSERT_EQ(chain.count, n);
    // Node v depends on v-1, so it comes right after it.
    for (uint32_t v = 0; v < n; v++) ASSERT_EQ(chain.componentOf[v], v);
    ASSERT_EQ(ring.count, 1u);
    for (uint32_t v = 0; v < n; v++) ASSERT_EQ(ring.componentOf[v], 0u);
}

}  // namespace
