// A lexeme longer than the longest piece a scanner pattern matches.
//
// The scanners are linear in the input because no pattern matches more than
// LEXEME_PIECE characters (plus a few for a lexeme's delimiters): flex moves a
// lexeme that spans a refill of its input buffer and matches it again from its
// start at every refill, so an unbounded pattern takes time quadratic in the
// length of one lexeme. A lexeme that fills a whole piece goes on in a start
// state of its own, which collects the further pieces here and goes back to
// the state the lexeme began in at the first character outside it.
//
// A lexeme that needs a closing character the input never brings (a quote, a
// line end) is not a lexeme at all: the scanner reports its first character
// and scans the text after it again, from a buffer of its own. The buffers
// such rescans left are kept here, innermost last. The scanners' shared
// actions on these are in long_lexeme_actions.inc.
#pragma once

#include <cstring>
#include <string>
#include <vector>

constexpr int LEXEME_PIECE = 256;

class LongLexeme {
  public:
    // A lexeme whose first piece is `piece`, begun in `state`.
    void begin(int state, const char* piece, size_t length) {
        resumeState = state;
        collected.assign(piece, length);
    }
    void append(const char* piece, size_t length) { collected.append(piece, length); }
    int resume() const { return resumeState; }
    const std::string& text() const { return collected; }
    // A copy of the text that the parser takes over.
    char* copy() const { return strdup(collected.c_str()); }

    // The buffer a rescan came from; the innermost one back, null when no
    // rescan is open.
    void pushOrigin(void* buffer) { origins.push_back(buffer); }
    void* popOrigin() {
        if (origins.empty()) return nullptr;
        void* buffer = origins.back();
        origins.pop_back();
        return buffer;
    }

  private:
    std::string collected;
    int resumeState = 0;
    std::vector<void*> origins;
};
