// Answers reach standard output whole and soon, also through a pipe or into
// a file: a run ended by a signal or a time limit leaves every answer that it
// printed more than a moment before, and its output ends after a complete
// answer (unless one answer alone outgrows half the output buffer).
//
//   bufferAnswers  at start-up, before anything is written: standard output,
//                  unless it is a terminal, gets a buffer that holds whole
//                  answers, so it is written out only between answers
//   AnswerOutput   held while one answer is written (with its cost line);
//                  not nested. When it ends, the output is flushed, at the
//                  latest FLUSH_INTERVAL later, and never in the middle of an
//                  answer
#pragma once

#include <chrono>
#include <mutex>

// How long a printed answer may wait in the buffer.
constexpr std::chrono::milliseconds FLUSH_INTERVAL{100};

void bufferAnswers();

class AnswerOutput {
  public:
    AnswerOutput();
    ~AnswerOutput();
    AnswerOutput(const AnswerOutput&) = delete;
    AnswerOutput& operator=(const AnswerOutput&) = delete;

  private:
    std::unique_lock<std::mutex> held;
};
