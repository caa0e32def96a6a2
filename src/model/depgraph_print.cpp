/*
 * Writes the text report of a dependency graph, for predicates and for ground atoms alike.
 * Printing only reads a finished graph: it takes the nodes, then the successor lists as a matrix
 * of counts, then the components in their numbered order. One helper turns a node index into text,
 * and the driver at the end builds four variants of the graph and sends each through the same
 * printing path to standard output.
 */
#include <iostream>

#include "model/depgraph.h"

template <class RULETYPE, class CONSTRAINTTYPE>
std::ostream& DEPGRAPH<RULETYPE, CONSTRAINTTYPE>::printNode(std::ostream& out, uint32_t index,
                                                            bool asName) const {
    // In the program graph the index must be a node, since the stored occurrence is dereferenced
    // and is null for other indices.
    if constexpr (GROUND)
        return printGAtom(out, index);
    else
        return asName && namesOnly_ ? out << PREDICATES::name(index) : out << *occurrences_[index];
}

template <class RULETYPE, class CONSTRAINTTYPE>
void DEPGRAPH<RULETYPE, CONSTRAINTTYPE>::print(std::ostream& out) const {
    auto verdict = [](bool b) { return b ? "true" : "false"; };
    // The first number is the size of the index range, gaps included: with nodes 0, 2 and 5 it is
    // 6, though the list below shows three.
    out << "DEPGRAPH: (" << nodeCount() << " atoms, " << componentCount() << " components)\n";
    if (!withNegations_) {
        out << "DEPGRAPH::isCyclic() : " << verdict(isCyclic()) << '\n';
        out << "DEPGRAPH::isHCF() : " << verdict(isHCF()) << '\n';
        out << "DEPGRAPH::isStronglyHCF() : " << verdict(isStronglyHCF()) << '\n';
    }
    out << '\n';

    for (uint32_t v = 0; v < nodeCount(); v++)
        if (isNode(v)) printNode(out, v, false) << ' ';
    out << '\n';

    // One row per successor list: how often each index occurs in it.
    std::vector<uint32_t> count(nodeCount(), 0);
    // An index that is no node still gets a row, all zeros, so rows and columns stay aligned.
    // Successors 2, 2, 0 among three indices print as "1 0 2".
    for (uint32_t v = 0; v < nodeCount(); v++) {
        forEachSuccessor(v, [&](uint32_t w) { count[w]++; });
        for (uint32_t w = 0; w < nodeCount(); w++) out << count[w] << ' ';
        out << '\n';
        // Visiting the same successors again clears just the entries this row raised; otherwise
        // they would leak into the next row.
        forEachSuccessor(v, [&](uint32_t w) { count[w] = 0; });
    }
    out << '\n';

    for (uint32_t c = 0; c < componentCount(); c++) {
        out << "COMPONENT " << c + 1 << ':';
        if (withNegations_) {
            out << (isStratified(c) ? "  stratified" : "  not stratified")
                << (isDisjunctive(c) ? "  disjunctive" : "  not disjunctive");
        } else {
            out << (isHCF(c) ? "  hcf" : "  not hcf")
                << (isStronglyHCF(c) ? "  strongly hcf" : "  not strongly hcf")
                << (isCyclic(c) ? "  cyclic" : "  acyclic");
        }
        out << "\n   { ";
        const char* separator = "";
        for (uint32_t v : componentNodes(c)) {
            out << separator;
            printNode(out, v, true);
            separator = " , ";
        }
        out << " }\n";
        // A rule whose head atoms lie in several components is printed under each of them, a
        // constraint under one at most.
        for (const RULETYPE* rule : componentRules(c).rules) out << "   " << *rule << '\n';
        for (const CONSTRAINTTYPE& constraint : componentConstraints(c)) out << "   " << constraint << '\n';
    }
}

// The member bodies are visible only here, so the class instantiations in depgraph.cpp cannot emit
// them.
template std::ostream& DEPGRAPH<RULE, CONSTRAINT>::printNode(std::ostream&, uint32_t, bool) const;
template std::ostream& DEPGRAPH<GRULE, GCONSTRAINT>::printNode(std::ostream&, uint32_t, bool) const;
template void DEPGRAPH<RULE, CONSTRAINT>::print(std::ostream&) const;
template void DEPGRAPH<GRULE, GCONSTRAINT>::print(std::ostream&) const;

void printDependencyGraphs(const std::vector<RULE>& rules, const std::vector<CONSTRAINT>& constraints,
                           const std::vector<GRULE>& groundRules,
                           const std::vector<GCONSTRAINT>& groundConstraints) {
    using G = DepGraphBase;
    const ProgramGraph withNegations(rules, constraints, G::NAMES_ONLY | G::WITH_NEGATIONS);
    // Negative dependencies are recorded even without WITH_NEGATIONS, and the ordering pass works
    // from those records.
    const ProgramGraph withoutNegations(rules, constraints, G::NAMES_ONLY | G::ORDERING_PASS);
    const GDG groundWithNegations(groundRules, groundConstraints, G::WITH_NEGATIONS);
    const GDG groundWithoutNegations(groundRules, groundConstraints, 0);

    std::cout << "The nonground DG without negation and disjunction uses Zirra's ordering.\n";
    // Locals go in reverse order of construction, so the ground graphs are destroyed first.
    auto section = [](const char* head, const char* with, const auto& graph) {
        std::cout << head << with << " negations and disjunctions:\n\n";
        graph.print(std::cout);
        std::cout << "\n\n";
    };
    section("DG ", "with", withNegations);
    section("DG ", "without", withoutNegations);
    section("GDG ", "with", groundWithNegations);
    section("GDG ", "without", groundWithoutNegations);
}
