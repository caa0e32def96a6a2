// Built-in evaluation: every value a built-in yields within one entry, in order.
#include "grounding/builtins.h"
#include "grounding_fixture.h"

using namespace groundingtest;

namespace {

// All successive results of one entry of the built-in literal, as text.
std::vector<std::string> yields(const std::string& literal, int bound = 3) {
    // The bound is a global, so it is saved here and put back at the end; the loop leaves by break
    // rather than return in order to reach that line.
    int saved = maxint;
    maxint = bound;
    Variables vars;
    CONJUNCTION body = parseBody(literal, vars);
    MatchContext context;
    std::vector<uint8_t> flags(4);
    LITERALSTATE state;
    state.enter(body[0], context, 0, flags.data());
    std::vector<std::string> out;
    // The state carries the enumeration from one call to the next, while the current solution sits
    // in the substitution until unbind.
    while (evaluateBuiltin(context.substitution, body[0], state)) {
        std::string s;
        for (TERM t : body[0].atom.arguments) {
            std::ostringstream o;
            o << context.substitution.value(t);
            s += (s.empty() ? "" : ",") + o.str();
        }
        out.push_back(s);
        // Must come after the values are copied to text and before the next evaluation, so that
        // the following solution starts with its variables free again.
        state.unbind(body[0], context.substitution);
        // Stops at 101 results, which keeps the run with a bound near 10^9 short.
        if (out.size() > 100) break;
    }
    // Holds after an early break too, because unbind precedes it.
    for (unsigned v = 0; v < SUBSTITUTION::SIZE; ++v) EXPECT_FALSE(context.substitution.isBound(v));
    maxint = saved;
    return out;
}

using Y = std::vector<std::string>;

}  // namespace

TEST(Builtins, ArithmeticYieldsEveryValueOnceInOrder) {
    const struct {
        const char* literal;
        int bound;
        Y expected;
    } cases[] = {
        {"#int(X)", 3, {"0", "1", "2", "3"}},
        {"#int(7)", 9, {"7"}},
        {"+(X,3,5)", 9, {"2,3,5"}},
        {"+(X,7,5)", 9, {}},
        {"*(X,0,5)", 9, {}},
        {"*(X,2,7)", 9, {}},
        {"*(X,2,8)", 9, {"4,2,8"}},
        {"#succ(X,0)", 3, {}},
        {"#succ(3,X)", 3, {}},
        {"#succ(X,2)", 3, {"1,2"}},
        {"+(X,Y,4)", 9, {"0,4,4", "1,3,4", "2,2,4", "3,1,4", "4,0,4"}},
        {"+(X,X,4)", 9, {"2,2,4"}},
        {"*(X,X,9)", 9, {"3,3,9"}},
        {"#succ(X,X)", 3, {}},
        {"#succ(X,Y)", 3, {"0,1", "1,2", "2,3"}},
        {"*(X,Y,6)", 9, {"1,6,6", "2,3,6", "3,2,6", "6,1,6"}},
        {"*(X,Y,6)", 5, {"2,3,6", "3,2,6"}},
        {"+(3,ka,X)", 9, {}},
        // X * 0 = 0 for every X: each factor in range is a solution.
        {"*(X,0,0)", 3, {"0,0,0", "1,0,0", "2,0,0", "3,0,0"}},
        {"*(X,Y,0)", 3, {"0,0,0", "0,1,0", "0,2,0", "0,3,0", "1,0,0", "2,0,0", "3,0,0"}},
        {"+(1,2,3)", 9, {"1,2,3"}},
        {"*(2,2,5)", 9, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(yields(c.literal, c.bound), c.expected) << c.literal;
    // A bound below the sum still yields the pairs that fit.
    EXPECT_EQ(yields("+(X,Y,4)", 3), (Y{"1,3,4", "2,2,4", "3,1,4"}));
    // The bound limits the generated factors, not the given product: 6 is above 3 and still
    // accepted, but 1 * 6 drops out because of its factor 6.
    EXPECT_EQ(yields("*(X,Y,6)", 3), (Y{"2,3,6", "3,2,6"}));
}

TEST(Builtins, ThreeUnboundArgumentsGeneratePairsWithinTheBound) {
    // The first argument varies fastest here, and results above the bound are dropped, so 1 + 1 =
    // 2 is missing at bound 1.
    EXPECT_EQ(yields("+(X,Y,Z)", 1), (Y{"0,0,0", "1,0,1", "0,1,1"}));
    EXPECT_EQ(yields("*(X,Y,Z)", 1), (Y{"0,0,0", "1,0,0", "0,1,0", "1,1,1"}));
    EXPECT_EQ(yields("+(X,X,Z)", 2), (Y{"0,0,0", "1,1,2"}));
}

TEST(Builtins, ProductsAreNeverWrapped) {
    // With the bound near 10^9 a pair whose product exceeds it is skipped, not wrapped.
    std::vector<std::string> r = yields("*(X,Y,Z)", 999999999);
    ASSERT_FALSE(r.empty());
    for (const std::string& s : r) {
        long long x, y, z;
        ASSERT_EQ(sscanf(s.c_str(), "%lld,%lld,%lld", &x, &y, &z), 3);
        // The product is formed in long long so that the check itself cannot wrap.
        EXPECT_EQ(x * y, z);
    }
    // 2,500,000,000 exceeds both the bound and the range of a signed 32-bit integer, so the
    // literal has no solution.
    EXPECT_EQ(yields("*(50000,50000,Z)", 999999999), Y{});
}

TEST(Builtins, ComparisonsOrderConstantsByNameThenIntegersThenNull) {
    const struct {
        const char* literal;
        bool holds;
    } cases[] = {
        {"ab < abc", true}, {"abc < b", true}, {"b < ab", false}, {"zz < 1", true},  {"1 < zz", false},
        {"1 == 1", true},   {"1 != ka", true}, {"2 <= 2", true},  {"3 >= 4", false}, {"10 > 9", true},
    };
    for (const auto& c : cases) EXPECT_EQ(yields(c.literal).size(), c.holds ? 1u : 0u) << c.literal;
    // The quote characters count as part of the name: a double quote sorts before the letter a,
    // whereas a bare q would come after it.
    EXPECT_LT(compareBuiltinTerms(TERM::constant((int32_t)CONSTANTS::add("\"q\"")),
                                  TERM::constant((int32_t)CONSTANTS::add("a"))),
              0);
    EXPECT_LT(compareBuiltinTerms(TERM::integer(5), TERM::null()), 0);
    EXPECT_EQ(compareBuiltinTerms(TERM::null(), TERM::null()), 0);
}
