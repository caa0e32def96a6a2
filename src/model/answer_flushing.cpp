#include "model/answer_flushing.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <system_error>
#include <thread>

// Basic idea:
//  - A flush after every answer costs a write each, a sixth of the time of a
//    run of a million small answer sets; a flush every FLUSH_INTERVAL costs
//    nothing that shows.
//  - At the end of an answer its printer flushes when the last flush is
//    FLUSH_INTERVAL old or the buffer is half full. Otherwise the answer is
//    pending, and a flushing thread, started at the first pending answer,
//    flushes FLUSH_INTERVAL after the last flush: an answer waits no longer
//    even when the search finds no further one for a long time.
//  - Either flushes only while it holds the output lock, which a printer
//    holds from the first character of an answer to its last; and a buffer
//    at most half full when an answer begins does not overflow in the middle
//    of it.

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t ANSWER_BUFFER = size_t(1) << 20;
char answerBuffer[ANSWER_BUFFER];

struct FlushingState {
    std::mutex outputLock;
    std::condition_variable answerPending;
    Clock::time_point lastFlush{};  // long ago: the first answer is flushed at once
    bool pending = false;
    bool flusherStarted = false;
};

// Never destroyed: the flushing thread still waits on it while the process
// exits.
FlushingState& flushing() {
    static FlushingState* state = new FlushingState;
    return *state;
}

// With the output lock held. Standard output's stream writes through to the
// C stream (it is synchronised with C input and output, the default), whose
// buffer this flushes; the flushing thread never touches the stream itself,
// whose buffer the caller may have replaced for a while.
void flushHeld(FlushingState& s, Clock::time_point now) {
    std::fflush(stdout);
    s.lastFlush = now;
    s.pending = false;
}

void flushPendingAnswers(FlushingState& s) {
    std::unique_lock<std::mutex> held(s.outputLock);
    for (;;) {
        s.answerPending.wait(held, [&] { return s.pending; });
        s.answerPending.wait_until(held, s.lastFlush + FLUSH_INTERVAL, [&] { return !s.pending; });
        if (s.pending) flushHeld(s, Clock::now());
    }
}

}  // namespace

void bufferAnswers() {
    if (!isatty(STDOUT_FILENO)) std::setvbuf(stdout, answerBuffer, _IOFBF, sizeof answerBuffer);
}

AnswerOutput::AnswerOutput() : held(flushing().outputLock) {}

AnswerOutput::~AnswerOutput() {
    FlushingState& s = flushing();
    const Clock::time_point now = Clock::now();
    if (now - s.lastFlush >= FLUSH_INTERVAL || __fpending(stdout) >= ANSWER_BUFFER / 2) {
        flushHeld(s, now);
        return;
    }
    if (s.pending) return;
    if (!s.flusherStarted) {
        try {
            std::thread(flushPendingAnswers, std::ref(s)).detach();
        } catch (const std::system_error&) {
            flushHeld(s, now);
            return;
        }
        s.flusherStarted = true;
    }
    s.pending = true;
    s.answerPending.notify_one();
}
