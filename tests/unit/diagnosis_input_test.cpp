// Reading diagnosis files: what the entries store.
#include "frontends/diagnosis/diagnosis_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "language/parse_error.h"
#include "model/atomstore.h"
#include "model/rule.h"
#include "model/settings.h"
#include "test_util.h"

// Reads the text as one diagnosis file; returns what went to standard error.
static std::string readText(const std::string& text, bool observationFile) {
    // The stream reads the string's own buffer, so the text has to outlive it; mode "r" means
    // nothing is written through the cast.
    FILE* file = fmemopen((void*)text.data(), text.size(), "r");
    testing::internal::CaptureStderr();
    internalParserInvocation = false;
    lineNumber = 1;
    readDiagnosisFile(file, observationFile);
    internalParserInvocation = true;
    std::fclose(file);
    return testing::internal::GetCapturedStderr();
}

TEST(DiagnosisInput, EntriesKeepTheirSignTermKindsAndWeights) {
    Setting<DiagnosisMode> penalization(diagnosisMode, DIAGNOSIS_PENALIZATION);
    // Both stores are global and may already hold entries from other tests, so new entries are
    // found by offset from these sizes.
    size_t firstHypothesis = hypotheses.size(), firstObservation = observations.size();
    // Leading zeros go when a number is read (0012 becomes 12), while 12_34 below keeps its
    // underscore.
    EXPECT_EQ(readText("h(X, 0012). [7]\nnot g. [0]\n", false), "");
    EXPECT_EQ(readText("NON o(\"a b\", 12_34). p.", true), "");
    ASSERT_EQ(hypotheses.size(), firstHypothesis + 2);
    const HYPOTHESIS& h = hypotheses[firstHypothesis];
    EXPECT_EQ(printed(h.atom), "h(X,12)");
    EXPECT_EQ(h.atom.arguments[0], c("X"));  // a constant, not a variable
    EXPECT_EQ(h.atom.arguments[1], n(12));
    EXPECT_EQ(h.weight, 7);
    EXPECT_EQ(printed(hypotheses[firstHypothesis + 1].atom), "g");
    EXPECT_EQ(hypotheses[firstHypothesis + 1].weight, 0);
    ASSERT_EQ(observations.size(), firstObservation + 2);
    EXPECT_TRUE(observations[firstObservation].negative);
    EXPECT_EQ(printed(observations[firstObservation].atom), "o(\"a b\",12_34)");
    EXPECT_FALSE(observations[firstObservation + 1].negative);
    EXPECT_EQ(PREDICATES::kind(observations[firstObservation].atom.predicate), KIND_IDB);
}

TEST(DiagnosisInput, FactsOfAPredicateReadHereBecomeRules) {
    // f starts out as an EDB predicate; reading f(b) as an observation turns the stored f(a) into
    // a rule with an empty body. Just one rule is added, so f(b) itself adds none.
    ATOM fact("f", std::vector<TERM>{c("a")}, KIND_EDB);
    EDB.add(fact);
    size_t rules = IDB.size();
    EXPECT_EQ(readText("f(b).", true), "");
    EXPECT_TRUE(EDB.predicateRange(fact).empty());
    ASSERT_EQ(IDB.size(), rules + 1);
    EXPECT_EQ(printed(IDB.back()), "f(a).");
}

TEST(DiagnosisInput, AnErrorStopsTheFileAndIsCounted) {
    size_t firstObservation = observations.size();
    int errors = parseErrorCount;
    EXPECT_EQ(readText("q. r s.\nt.", true), "line 1: syntax error.\n");
    EXPECT_EQ(parseErrorCount, errors + 1);
    ASSERT_EQ(observations.size(), firstObservation + 1);
    EXPECT_EQ(printed(observations.back().atom), "q");
    // The next file starts afresh, not with what the error left unread.
    EXPECT_EQ(readText("u.", true), "");
    EXPECT_EQ(printed(observations.back().atom), "u");
}
