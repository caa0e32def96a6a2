// The object rewriting over the program containers: facts of object 0 keep
// being found after they got their object argument, and a generated atom
// that clashes with a known arity ends the run with the constructor's message.
#include <gtest/gtest.h>

#include <sstream>

#include "language/rule_input.h"
#include "model/atomstore.h"
#include "rewriting/objects.h"
#include "test_util.h"

namespace {

// Runs each test on an empty program with only the default object, and puts
// back what other tests of the same process left in the containers.
class ObjectRewriting : public testing::Test {
  protected:
    void SetUp() override {
        savedFacts_ = std::move(EDB);
        EDB = ATOMSTORE();
        savedRules_.swap(IDB);
        savedConstraints_.swap(constraints);
        savedWeakConstraints_.swap(weakConstraints);
        savedObjects_.swap(objects);
        registerDefaultObject();
    }
    void TearDown() override {
        EDB = std::move(savedFacts_);
        savedRules_.swap(IDB);
        savedConstraints_.swap(constraints);
        savedWeakConstraints_.swap(weakConstraints);
        savedObjects_.swap(objects);
    }
    static void parse(const char* program) {
        std::ostringstream text;
        text << program;
        ASSERT_TRUE(parseProgramText(text)) << program;
    }
    static ATOM atom(const char* name, std::vector<TERM> arguments) {
        return ATOM::fromPredicate((uint32_t)PREDICATES::find(name), std::move(arguments));
    }

  private:
    ATOMSTORE savedFacts_;
    std::vector<RULE> savedRules_;
    std::vector<CONSTRAINT> savedConstraints_;
    std::vector<WEAKCONSTRAINT> savedWeakConstraints_;
    std::vector<OBJECT> savedObjects_;
};

}  // namespace

// The facts of object 0 already are EDB; rewriting them in place would leave
// the ordered set and its hash index keyed by the atoms without the argument.
TEST_F(ObjectRewriting, DefaultFactsAreFoundWithTheirObjectArgument) {
    parse("rwp(2). rwp(1). rwq(1). ra { -rwp(3). }");
    ASSERT_TRUE(rewriteObjects(objects));
    const TERM none = objects[0].id, ra = c("ra");
    for (int value : {1, 2}) {
        EXPECT_TRUE(EDB.contains(atom("rwp", {none, n(value)}))) << value;
        EXPECT_FALSE(EDB.contains(atom("rwp", {n(value)}))) << value;
    }
    EXPECT_TRUE(EDB.contains(atom("-rwp", {ra, n(3)})));
    EXPECT_TRUE(EDB.contains(atom("rwq", {n(1)})));
    EXPECT_EQ(PREDICATES::arity((unsigned)PREDICATES::find("rwp")), 2u);
    EXPECT_EQ(printed(*EDB.predicateRange(atom("rwp", {})).begin()), "rwp(#defaultobject,1)");
}

TEST_F(ObjectRewriting, ArityClashOfAGeneratedAtomEndsTheRun) {
    parse("rwr(1). rwa { rwx(1). } rwb { -rwx(2). } rws :- rwr(X), not rwx(X).");
    PREDICATES::add("__projrwx", 5, KIND_IDB);
    EXPECT_EXIT(rewriteObjects(objects), testing::ExitedWithCode(1),
                "^__projrwx, first used with arity 5, now seen with arity 1.\n$");
}
