// The pure parts of the ODBC import and export: the SELECT check, the type
// list, the number conversions with their sign and range checks, the replace
// clause, the INSERT's marker list and the text of an exported constant.
#include <gtest/gtest.h>

#include <cmath>

#include "odbc/export.h"
#include "odbc/import.h"

TEST(OdbcImport, SelectCheckSkipsBlanksAndIgnoresCase) {
    // Only blanks and tabs may precede the word, and nothing has to follow it.
    const std::pair<const char*, bool> cases[] = {
        {"SELECT a FROM t", true},
        {"  \tselect a FROM t", true},
        {"SeLeCt", true},
        {"SELEC", false},
        {"   ", false},
        {"", false},
        {"UPDATE t", false},
        {"x SELECT", false},
    };
    for (const auto& [query, expected] : cases) EXPECT_EQ(beginsWithSelect(query), expected) << query;
}

TEST(OdbcImport, TypeNamesAreReadAsPrefixesInUpperCase) {
    using Types = std::vector<ImportType>;
    EXPECT_EQ(parseImportTypes("U_INT"), Types{IMPORT_U_INT});
    // Case does not matter, and blanks after a comma are skipped.
    EXPECT_EQ(parseImportTypes("u_int, Const,  q_const"),
              (Types{IMPORT_U_INT, IMPORT_CONST, IMPORT_Q_CONST}));
    // Characters after a known name are ignored; UT_INT is tried before U_INT.
    EXPECT_EQ(parseImportTypes("CONSTANT, UT_INTEGER, UR_INTx"),
              (Types{IMPORT_CONST, IMPORT_UT_INT, IMPORT_UR_INT}));
    // One unknown name refuses the whole list, even after a valid one. A trailing comma counts as
    // an empty, hence unknown, last name.
    for (const char* bad : {"INT", "U_INT, INT", "U_INT,", "", " Q CONST"})
        EXPECT_FALSE(parseImportTypes(bad).has_value()) << bad;
}

TEST(OdbcImport, TextGivesTheLeadingNumberAndRefusesASign) {
    // Text without leading digits reads as 0, not as an error. A minus sign is refused only when
    // the number is below zero, so "-0" and "-" give 0 while " -1x" gives nothing. The largest
    // accepted value is 2147483647; longer digit strings must be refused, not wrapped.
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"12ab", 12},
        {"  7", 7},
        {"+3", 3},
        {"ab", 0},
        {"", 0},
        {"-0", 0},
        {"-", 0},
        {"-12", std::nullopt},
        {" -1x", std::nullopt},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(unsignedFromText(text), expected) << text;
}

TEST(OdbcImport, IntegersOutsideTheUnsignedRangeAreRefused) {
    EXPECT_EQ(unsignedFromInteger(0), 0);
    EXPECT_EQ(unsignedFromInteger(2147483647), 2147483647);
    EXPECT_EQ(unsignedFromInteger(-7), std::nullopt);
    // One above the largest int32_t, the first positive value that no longer fits.
    EXPECT_EQ(unsignedFromInteger(2147483648LL), std::nullopt);
    EXPECT_EQ(unsignedFromInteger(4294967303LL), std::nullopt);  // would wrap to 7 in 32 bits
}

TEST(OdbcImport, DoublesAreFlooredOrRoundedAfterTheRangeCheck) {
    struct Case {
        double value;
        std::optional<int32_t> floor, rounded;
    };
    // The range is tested on the result for the upper end: 2147483647.6 floors to 2147483647,
    // which fits, but rounds to 2147483648, which does not. The sign is tested on the value
    // itself, so -0.3 is refused although it would round to 0, while -0.0 equals 0 and passes. NaN
    // compares false with everything, so a range test must be written so that it fails for NaN.
    const Case cases[] = {
        {2.4, 2, 2},
        {2.5, 2, 3},
        {0.0, 0, 0},
        {-0.0, 0, 0},
        {2147483647.4, 2147483647, 2147483647},
        {2147483647.6, 2147483647, std::nullopt},
        {2147483648.0, std::nullopt, std::nullopt},
        {-2.5, std::nullopt, std::nullopt},
        {-0.3, std::nullopt, std::nullopt},
        {std::nan(""), std::nullopt, std::nullopt},
        {INFINITY, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // U_INT and UT_INT both floor; only UR_INT rounds, with halves going up as in 2.5 to 3.
        EXPECT_EQ(unsignedFromDouble(c.value, IMPORT_U_INT), c.floor) << c.value;
        EXPECT_EQ(unsignedFromDouble(c.value, IMPORT_UT_INT), c.floor) << c.value;
        EXPECT_EQ(unsignedFromDouble(c.value, IMPORT_UR_INT), c.rounded) << c.value;
    }
}

TEST(OdbcExport, ReplaceClauseIsTheWordReplaceAndAnOptionalCondition) {
    // An empty string means a replace without a condition, while nullopt means the clause is no
    // replace at all; callers must keep the two apart. The condition keeps its leading blank.
    // Unlike the SELECT check, case matters here, and only a blank may follow the word, not a tab.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"REPLACE", ""},
        {"  REPLACE", ""},
        {"REPLACE WHERE a = 1", " WHERE a = 1"},
        {"REPLACE ", " "},
        {"replace", std::nullopt},
        {"REPLACEX", std::nullopt},
        {"REPLACE\tWHERE", std::nullopt},
        {"   ", std::nullopt},
        {"DELETE", std::nullopt},
    };
    for (const auto& [clause, expected] : cases) EXPECT_EQ(replaceCondition(clause), expected) << clause;
}

TEST(OdbcExport, InsertTakesOneMarkerPerColumn) {
    // The text passed in ends inside the open parenthesis; the call adds the markers and closes
    // it.
    EXPECT_EQ(odbcFormatValues("INSERT INTO t VALUES( ", 1), "INSERT INTO t VALUES( ?)");
    EXPECT_EQ(odbcFormatValues("INSERT INTO t VALUES( ", 3), "INSERT INTO t VALUES( ?, ?, ?)");
}

TEST(OdbcExport, QuotedConstantsLoseTheirQuotes) {
    // Only enclosing quotes go; an apostrophe is neither doubled nor removed, and a constant of
    // two quotes becomes empty text.
    EXPECT_EQ(exportedConstantText("abc"), "abc");
    EXPECT_EQ(exportedConstantText("\"o'neil\""), "o'neil");
    EXPECT_EQ(exportedConstantText("\"\""), "");
    EXPECT_EQ(exportedConstantText("o'neil"), "o'neil");
}
