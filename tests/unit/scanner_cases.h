// Tables of scanner cases shared by the tests of the four scanners.
//
//   Tokens               the tokens of a text, each with the text it carries ("" for none)
//   ScannerCase          a text, its tokens, the lines it counts and its errors
//   expectScannerCases   each case scanned from line 1 of a file without a name
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "language/parse_error.h"

using Tokens = std::vector<std::pair<int, std::string>>;

struct ScannerCase {
    std::string text;
    Tokens expected;
    int lines;  // lines counted
    std::string errors;
};

// Scans each case's text with `tokens`, errors reported as for a file; the
// file name and the generated-text flag are restored afterwards.
inline void expectScannerCases(const std::function<Tokens(const std::string&)>& tokens,
                               const std::vector<ScannerCase>& cases) {
    const bool generated = internalParserInvocation;
    const std::string file = currentFileName;
    internalParserInvocation = false;
    currentFileName.clear();
    for (const ScannerCase& c : cases) {
        lineNumber = 1;
        testing::internal::CaptureStderr();
        EXPECT_EQ(tokens(c.text), c.expected) << c.text.substr(0, 40);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.errors) << c.text.substr(0, 40);
        EXPECT_EQ(lineNumber, 1 + c.lines) << c.text.substr(0, 40);
    }
    internalParserInvocation = generated;
    currentFileName = file;
}
