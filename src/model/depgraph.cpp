#include "model/depgraph.h"

#include <numeric>

#include "model/depgraph_nodes.h"

void DepGraphBase::numberComponents() {
    ComponentNumbering numbering =
        evaluationOrder(adjacency_, cliques_, present_, negativeEdges_, flags_ & ORDERING_PASS);
    componentOf_ = std::move(numbering.componentOf);
    componentCount_ = numbering.count;
    members_ = bucketItems(
        componentCount_, componentOf_.size(), [&](size_t v) { return componentOf_[v]; },
        [](size_t v) { return (uint32_t)v; });
    selfRecursive_.assign(componentCount_, 0);
    headInside_.assign(componentCount_, 0);
}

void DepGraphBase::computeNegativeInside() const {
    if (negativeInsideComputed_) return;
    negativeInside_.assign(componentCount_, 0);
    for (const NegativeEdge& e : negativeEdges_) {
        const uint32_t c = componentOf_[e.from];
        if (c == componentOf_[e.to]) negativeInside_[c] = 1;
    }
    negativeInsideComputed_ = true;
}

bool DepGraphBase::isCyclic() const {
    if (cyclicCache_ == -1) {
        cyclicCache_ = 0;
        for (uint32_t c = 0; c < componentCount_ && !cyclicCache_; c++) cyclicCache_ = isCyclic(c);
    }
    return cyclicCache_ == 1;
}

bool DepGraphBase::isHCF() const {
    if (hcfCache_ == -1) {
        hcfCache_ = 1;
        for (uint32_t c = 0; c < componentCount_ && hcfCache_; c++) hcfCache_ = isHCF(c);
    }
    return hcfCache_ == 1;
}

bool DepGraphBase::isStronglyHCF() const {
    if (stronglyHcfCache_ == -1) {
        stronglyHcfCache_ = 1;
        for (uint32_t c = 0; c < componentCount_ && stronglyHcfCache_; c++)
            stronglyHcfCache_ = isStronglyHCF(c);
    }
    return stronglyHcfCache_ == 1;
}

template <class RULETYPE, class CONSTRAINTTYPE>
DEPGRAPH<RULETYPE, CONSTRAINTTYPE>::DEPGRAPH(const std::vector<RULETYPE>& rules,
                                             const std::vector<CONSTRAINTTYPE>& constraints, int flags)
    : DepGraphBase(flags) {
    collectNodes(rules);
    addRuleEdges(rules);
    numberComponents();
    distributeRules(rules);
    distributeConstraints(constraints);
}

// Every head atom and body literal becomes a node; the program graph remembers the first
// occurrence of each predicate for printing.
template <class RULETYPE, class CONSTRAINTTYPE>
void DEPGRAPH<RULETYPE, CONSTRAINTTYPE>::collectNodes(const std::vector<RULETYPE>& rules) {
    using N = DepGraphNodes<RULETYPE>;
    auto add = [&](const auto& occurrence) {
        const uint32_t index = N::node(occurrence);
        registerNode(index);
        if constexpr (!GROUND) {
            if (index >= occurrences_.size()) occurrences_.resize(index + 1, nullptr);
            if (!occurrences_[index]) occurrences_[index] = &N::representative(N::atom(occurrence));
        }
    };
    for (const RULETYPE& rule : rules) {
        for (const auto& h : N::head(rule)) add(h);
        for (const auto& l : N::body(rule)) add(l);
    }
}

// The edges of every rule, in the order they go into the successor lists: with negations and more
// than one head atom, for each head atom the entry of the rule's clique (its edges to the other
// head atoms), then per body literal and head atom the edge from the literal to the head (negative
// literals only with negations; aggregate literals of the program graph always), and in the ground
// graph the edges from an aggregate's set atoms to the aggregate atom, once per head atom. With
// `record`, the pass also fills the cliques, the negative records, the per-rule self-recursion
// bytes and the set atoms as nodes.
template <class RULETYPE, class CONSTRAINTTYPE>
template <class EDGE>
void DEPGRAPH<RULETYPE, CONSTRAINTTYPE>::walkRuleEdges(const std::vector<RULETYPE>& rules, bool record,
                                                       EDGE&& edge) {
    using N = DepGraphNodes<RULETYPE>;
    uint32_t cliqueCount = 0;
    for (size_t i = 0; i < rules.size(); i++) {
        const auto head = N::head(rules[i]);
        const auto body = N::body(rules[i]);
        const size_t firstNegative = N::firstNegative(rules[i]);
        if (withNegations_ && head.size() > 1) {
            const uint32_t clique = CLIQUE_ENTRY | cliqueCount++;
            for (const auto& h : head) {
                if (record) cliques_.targets.push_back(N::node(h));
                edge(N::node(h), clique);
            }
            if (record) cliques_.start.push_back((uint32_t)cliques_.targets.size());
        }
        for (size_t j = 0; j < body.size(); j++) {
            const auto& literal = body[j];
            const bool negative = j >= firstNegative;
            const uint32_t from = N::node(literal);
            const bool aggregate = N::isAggregate(literal);
            for (const auto& h : head) {
                const uint32_t to = N::node(h);
                if (record) {
                    bool matches;
                    if constexpr (GROUND)
                        matches = literal.atom == h;
                    else
                        matches = namesOnly_ ? from == to
                                             : ATOM::compare(N::representative(literal.atom),
                                                             N::representative(h)) == 0;
                    if (matches) ruleSelfRecursive_[i] = 1;
                }
                if (!negative || withNegations_ || (!GROUND && aggregate)) edge(from, to);
                if (negative && record) negativeEdges_.push_back({from, to});
                if constexpr (GROUND) {
                    if (aggregate) {
                        for (const AGGREGATEELEMENT& element :
                             groundAtoms.aggregate(literal.atom).func().set()) {
                            if (record) registerNode(element.atom);
                            edge(element.atom, literal.atom);
                        }
                    }
                }
            }
        }
    }
}

// Two walks over the rules: the first counts each node's successors, the second writes them into
// their slots, so the successor lists take one array without a list of pairs in between.
template <class RULETYPE, class CONSTRAINTTYPE>
void DEPGRAPH<RULETYPE, CONSTRAINTTYPE>::addRuleEdges(const std::vector<RULETYPE>& rules) {
    ruleSelfRecursive_.assign(rules.size(), 0);
    std::vector<uint32_t>& start = adjacency_.start;
    start.assign(nodeCount() + 1, 0);
    walkRuleEdges(rules, true, [&](uint32_t from, uint32_t) {
        if (from + 1 >= start.size()) start.resize(from + 2, 0);
        start[from + 1]++;
    });
    start.resize(nodeCount() + 1, 0);
    std::partial_sum(start.begin(), start.end(), start.begin());
    adjacency_.targets.resize(start.back());
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    walkRuleEdges(rules, false, [&](uint32_t from, uint32_t to) { adjacency_.targets[fill[from]++] = to; });
}

// A rule goes under every component holding one of its head atoms: as a recursive rule where one
// of its positive, non-aggregate body literals lies in that component, else as an exit rule. One
// walk counts, a second one writes into flat per-component slots, exit rules first. A component
// met twice among one rule's head atoms holds a head-to-head dependency.
template <class RULETYPE, class CONSTRAINTTYPE>
void DEPGRAPH<RULETYPE, CONSTRAINTTYPE>::distributeRules(const std::vector<RULETYPE>& rules) {
    using N = DepGraphNodes<RULETYPE>;
    const uint32_t n = componentCount_;
    std::vector<uint8_t> recursive(n, 0), seen(n, 0);
    std::vector<uint32_t> headComponents;
    auto walk = [&](auto&& place) {
        for (size_t i = 0; i < rules.size(); i++) {
            headComponents.clear();
            for (const auto& h : N::head(rules[i])) {
                const uint32_t c = componentOf_[N::node(h)];
                if (ruleSelfRecursive_[i]) markSelfRecursive(c);
                if (seen[c]) {
                    markHeadInside(c);
                } else {
                    headComponents.push_back(c);
                    recursive[c] = 0;
                    seen[c] = 1;
                }
            }
            const auto positive = N::body(rules[i]).first(N::firstNegative(rules[i]));
            for (const auto& l : positive)
                if (!N::isAggregate(l)) recursive[componentOf_[N::node(l)]] = 1;
            for (uint32_t c : headComponents) {
                place(c, recursive[c], &rules[i]);
                seen[c] = 0;
            }
        }
    };
    exitCount_.assign(n, 0);
    std::vector<uint32_t> recursiveCount(n, 0);
    walk([&](uint32_t c, bool isRecursive, const RULETYPE*) {
        (isRecursive ? recursiveCount : exitCount_)[c]++;
    });
    ruleStart_.assign(n + 1, 0);
    for (uint32_t c = 0; c < n; c++) ruleStart_[c + 1] = ruleStart_[c] + exitCount_[c] + recursiveCount[c];
    ruleList_.resize(ruleStart_[n]);
    std::vector<uint32_t> exitFill(ruleStart_.begin(), ruleStart_.end() - 1), recursiveFill(n);
    for (uint32_t c = 0; c < n; c++) recursiveFill[c] = ruleStart_[c] + exitCount_[c];
    walk([&](uint32_t c, bool isRecursive, const RULETYPE* rule) {
        ruleList_[(isRecursive ? recursiveFill : exitFill)[c]++] = rule;
    });
}

// A constraint is listed under the latest component among its literals' nodes. One with a positive
// literal that is no node is listed nowhere, nor is one without any node; a negative literal that
// is no node is ignored.
template <class RULETYPE, class CONSTRAINTTYPE>
void DEPGRAPH<RULETYPE, CONSTRAINTTYPE>::distributeConstraints(
    const std::vector<CONSTRAINTTYPE>& constraints) {
    using N = DepGraphNodes<RULETYPE>;
    const uint32_t n = componentCount_;
    constraintStart_.assign(n + 1, 0);
    if (n == 0) return;
    std::vector<uint32_t> target(constraints.size(), NO_COMPONENT);
    for (size_t k = 0; k < constraints.size(); k++) {
        bool met = false, dropped = false;
        uint32_t latest = 0;
        for (const auto& l : N::body(constraints[k])) {
            const uint32_t index = N::node(l);
            if (isNode(index)) {
                met = true;
                latest = std::max(latest, componentOf_[index]);
            } else if (!l.negative) {
                dropped = true;
                break;
            }
        }
        if (met && !dropped) target[k] = latest;
    }
    const FlatGraph order = bucketItems(
        n, constraints.size(), [&](size_t k) { return target[k]; }, [](size_t k) { return (uint32_t)k; });
    constraintStart_ = order.start;
    constraintList_.reserve(order.targets.size());
    for (uint32_t k : order.targets) constraintList_.push_back(constraints[k]);
}

template <class RULETYPE, class CONSTRAINTTYPE>
uint32_t DEPGRAPH<RULETYPE, CONSTRAINTTYPE>::componentOfAtom(const ATOM& atom) const
    requires(!std::is_same_v<RULETYPE, GRULE>) {
    const uint32_t index = DepGraphNodes<RULE>::node(atom);
    return isNode(index) ? componentOf_[index] : NO_COMPONENT;
}

template class DEPGRAPH<RULE, CONSTRAINT>;
template class DEPGRAPH<GRULE, GCONSTRAINT>;
