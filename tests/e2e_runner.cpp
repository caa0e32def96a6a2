// End-to-end runner: runs the quarn binary on the cases of one case file and
// compares standard output, standard error and exit status exactly.
//
// Case file format (lines outside a case and lines starting with "#" before
// the first section of a case are ignored):
//
//   === name of the case
//   args: -silent p.dl          arguments, split at blanks; '...' groups
//   exit: 0                     expected exit status (default 0)
//   --- file p.dl               an input file, written into the case's directory
//   --- stdin                   standard input (default: empty)
//   --- stdout                  expected standard output (default: empty)
//   --- stderr                  expected standard error (default: empty)
//   --- stdout-regex            the whole standard output must match (ECMAScript)
//   --- stderr-regex            likewise for standard error
//   env: NAME=value             an environment variable for the run, the
//                               setup and the check (repeatable)
//   --- setup                   a shell script run in the case's directory
//                               before the binary; exit status 77 skips the
//                               case, any other non-zero status fails it
//   --- check                   a shell script run after the binary, whose
//   --- check-stdout            standard output must equal this section
//
// A section holds the lines up to the next "---" or "===" line, each ending in
// a line end; a section header ending in " noeol" drops the last line end.
// Lines are taken verbatim: a blank line before the next "===" belongs to the
// section above it, so cases follow each other without blank separators. In an exact section, "{{...}}" is a
// regular expression for the varying parts (a build date, a timing): "{{BANNER}}" stands for the start-up
// banner line. Every case runs in a fresh directory, so file names in messages are stable.
//
//   e2e_runner QUARN_BINARY CASE_FILE [CASE_NAME]   CASE_NAME: run only that case
//   e2e_runner --bless QUARN_BINARY CASE_FILE CASE_NAME
// Setup and check scripts find the binary under test in $QUARN and the case
// file in $QUARN_CASE_FILE (cases that read files of the source tree).
//
// Bless mode, for a deliberate change of behaviour: runs the named case and
// rewrites its "exit:" line and its exact "--- stdout" and "--- stderr"
// sections in the case file from what the binary printed (adding those that
// are missing); review the result with `git diff`. A regex section or one with
// "{{...}}" holes that no longer matches is left alone and reported, to be
// edited by hand.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

struct Expectation {
    bool given = false;
    bool regex = false;
    std::string text;
};

struct Case {
    std::string name;
    int line = 0;
    std::vector<std::string> args;
    int exitStatus = 0;
    std::vector<std::pair<std::string, std::string>> files;
    std::string standardInput;
    Expectation out, err;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string setup, check;
    Expectation checkOut;
};

constexpr int SKIP_STATUS = 77;

static std::vector<std::string> splitArguments(const std::string& text) {
    std::vector<std::string> args;
    std::string current;
    bool inWord = false, quoted = false;
    for (char c : text) {
        if (quoted) {
            if (c == '\'')
                quoted = false;
            else
                current += c;
        } else if (c == '\'') {
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) args.push_back(current);
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    if (inWord) args.push_back(current);
    return args;
}

static std::vector<Case> readCases(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "cannot open " << path << "\n";
        std::exit(2);
    }
    std::vector<Case> cases;
    std::string line;
    std::string* section = nullptr;  // where the current section's lines go
    bool noEol = false;
    int lineNumber = 0;
    auto closeSection = [&]() {
        if (section && noEol && !section->empty() && section->back() == '\n') section->pop_back();
        section = nullptr;
        noEol = false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.rfind("=== ", 0) == 0) {
            closeSection();
            cases.emplace_back();
            cases.back().name = line.substr(4);
            cases.back().line = lineNumber;
            continue;
        }
        if (cases.empty()) continue;
        Case& c = cases.back();
        if (line.rfind("--- ", 0) == 0) {
            closeSection();
            std::string header = line.substr(4);
            if (header.size() >= 6 && header.compare(header.size() - 6, 6, " noeol") == 0) {
                noEol = true;
                header.resize(header.size() - 6);
            }
            if (header.rfind("file ", 0) == 0) {
                c.files.emplace_back(header.substr(5), "");
                section = &c.files.back().second;
            } else if (header == "stdin") {
                section = &c.standardInput;
            } else if (header == "stdout" || header == "stdout-regex") {
                c.out = {true, header != "stdout", ""};
                section = &c.out.text;
            } else if (header == "stderr" || header == "stderr-regex") {
                c.err = {true, header != "stderr", ""};
                section = &c.err.text;
            } else if (header == "setup") {
                section = &c.setup;
            } else if (header == "check") {
                section = &c.check;
            } else if (header == "check-stdout") {
                c.checkOut = {true, false, ""};
                section = &c.checkOut.text;
            } else {
                std::cerr << path << ":" << lineNumber << ": unknown section '" << header << "'\n";
                std::exit(2);
            }
            continue;
        }
        if (section) {
            *section += line;
            *section += '\n';
        } else if (line.rfind("args:", 0) == 0) {
            c.args = splitArguments(line.substr(5));
        } else if (line.rfind("exit:", 0) == 0) {
            c.exitStatus = std::atoi(line.c_str() + 5);
        } else if (line.rfind("env:", 0) == 0) {
            std::string assignment = line.substr(line.find_first_not_of(' ', 4));
            size_t equals = assignment.find('=');
            c.environment.emplace_back(assignment.substr(0, equals),
                                       equals == std::string::npos ? "" : assignment.substr(equals + 1));
        }
    }
    closeSection();
    return cases;
}

static std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

static void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Runs `program` with `args` (argv[0] first) in `dir` with the case's
// environment, standard input from `input` and the output streams into the
// files `outFile` and `errFile`; returns the exit status, or -1 when the
// process was killed after the time limit.
static int runProcess(const Case& c, const fs::path& dir, const std::string& program,
                      const std::vector<std::string>& args, const char* input, const char* outFile,
                      const char* errFile) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        for (const auto& [name, value] : c.environment) setenv(name.c_str(), value.c_str(), 1);
        int in = open(input, O_RDONLY);
        int out = open(outFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

// Runs the binary in `dir` with the case's arguments.
static int runCase(const std::string& binary, const Case& c, const fs::path& dir) {
    writeFile(dir / ".stdin", c.standardInput);
    std::vector<std::string> args{"quarn"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    return runProcess(c, dir, binary, args, ".stdin", ".stdout", ".stderr");
}

// Runs a setup or check script with /bin/sh; its output goes to `outFile`
// and `.script-stderr`.
static int runScript(const Case& c, const fs::path& dir, const std::string& script, const char* outFile) {
    writeFile(dir / ".script", script);
    return runProcess(c, dir, "/bin/sh", {"sh", ".script"}, "/dev/null", outFile, ".script-stderr");
}

// Turns exact text with "{{regex}}" holes into one regular expression.
static std::string holePattern(const std::string& text) {
    static const std::string banner =
        R"(Quarn \[build MXQ\+ODBC/[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}   [^\]\n]+\])";
    std::string pattern;
    size_t i = 0;
    while (i < text.size()) {
        size_t open = text.find("{{", i);
        size_t end = open == std::string::npos ? text.size() : open;
        for (; i < end; ++i) {
            if (std::strchr("\\^$.|?*+()[]{}", text[i])) pattern += '\\';
            pattern += text[i];
        }
        if (open == std::string::npos) break;
        size_t close = text.find("}}", open + 2);
        while (close + 2 < text.size() && text[close + 2] == '}') ++close;  // "{6}}}" closes after the count
        std::string hole = text.substr(open + 2, close - open - 2);
        pattern += hole == "BANNER" ? banner : "(?:" + hole + ")";
        i = close + 2;
    }
    return pattern;
}

static bool matches(const Expectation& e, const std::string& actual) {
    if (!e.regex) {
        if (e.text.find("{{") == std::string::npos) return e.text == actual;
        return std::regex_match(actual, std::regex(holePattern(e.text), std::regex::ECMAScript));
    }
    std::string pattern = e.text;
    if (!pattern.empty() && pattern.back() == '\n') pattern.pop_back();
    return std::regex_match(actual, std::regex(pattern, std::regex::ECMAScript)) ||
           std::regex_match(actual, std::regex(pattern + "\n", std::regex::ECMAScript));
}

static void report(const char* stream, const Expectation& e, const std::string& actual) {
    std::cout << "  " << stream << (e.regex ? " (regex)" : "") << " expected:\n"
              << e.text << "  " << stream << " actual:\n"
              << actual << "  ---\n";
}

static std::vector<std::string> fileLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The header and lines of a section holding `text`; false when a line of it
// would read as a section or case header.
static bool sectionLines(const std::string& name, const std::string& text, std::vector<std::string>& lines) {
    const bool noEol = !text.empty() && text.back() != '\n';
    lines.push_back("--- " + name + (noEol ? " noeol" : ""));
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("--- ", 0) == 0 || line.rfind("=== ", 0) == 0) return false;
        lines.push_back(line);
    }
    return true;
}

// Basic idea: the lines of the case (from its "===" line to the next case)
// are copied, with the exit line and each exact output section that differs
// from the run replaced; a missing exit line goes after the arguments, a
// missing output section to the end of the case. Returns false when some part
// could not be blessed.
static bool bless(const std::string& path, const Case& c, int status, const std::string& out,
                  const std::string& err) {
    std::vector<std::string> lines = fileLines(path);
    size_t first = (size_t)c.line - 1, last = first + 1;
    while (last < lines.size() && lines[last].rfind("=== ", 0) != 0) ++last;
    bool ok = true;
    std::vector<std::string> blessed{lines[first]};
    bool exitWritten = status == c.exitStatus, inSection = false, skipping = false, exitLine = false;
    for (size_t i = first + 1; i < last && lines[i].rfind("--- ", 0) != 0; ++i)
        exitLine |= lines[i].rfind("exit:", 0) == 0;
    std::map<std::string, std::pair<const Expectation*, const std::string*>> outputs{
        {"stdout", {&c.out, &out}}, {"stderr", {&c.err, &err}}};
    std::map<std::string, bool> written;
    for (const auto& [name, output] : outputs) written[name] = matches(*output.first, *output.second);
    for (size_t i = first + 1; i < last; ++i) {
        const std::string& line = lines[i];
        if (line.rfind("--- ", 0) == 0) {
            inSection = true;
            skipping = false;
            std::string name = line.substr(4);
            if (name.ends_with(" noeol")) name.resize(name.size() - 6);
            if (name.ends_with("-regex") && outputs.count(name.substr(0, name.size() - 6)) &&
                !written[name.substr(0, name.size() - 6)]) {
                std::cout << "  " << name << " of '" << c.name << "' no longer matches: edit it by hand\n";
                written[name.substr(0, name.size() - 6)] = true;
                ok = false;
            } else if (outputs.count(name) && !written[name]) {
                written[name] = true;
                if (outputs[name].first->text.find("{{") != std::string::npos) {
                    std::cout << "  " << name << " of '" << c.name << "' has holes: edit it by hand\n";
                    ok = false;
                } else {
                    skipping = true;
                    if (!sectionLines(name, *outputs[name].second, blessed)) {
                        std::cout << "  " << name << " of '" << c.name << "' holds a header line\n";
                        return false;
                    }
                    continue;
                }
            }
        }
        if (skipping) continue;
        if (!inSection && !exitWritten && line.rfind("exit:", 0) == 0) {
            blessed.push_back("exit: " + std::to_string(status));
            exitWritten = true;
            continue;
        }
        blessed.push_back(line);
        if (!inSection && !exitWritten && !exitLine && line.rfind("args:", 0) == 0) {
            blessed.push_back("exit: " + std::to_string(status));
            exitWritten = true;
        }
    }
    if (!exitWritten) blessed.insert(blessed.begin() + 1, "exit: " + std::to_string(status));
    for (const auto& [name, output] : outputs)
        if (!written[name] && !sectionLines(name, *output.second, blessed)) {
            std::cout << "  " << name << " of '" << c.name << "' holds a header line\n";
            return false;
        }
    lines.erase(lines.begin() + (long)first, lines.begin() + (long)last);
    lines.insert(lines.begin() + (long)first, blessed.begin(), blessed.end());
    std::ofstream file(path, std::ios::binary);
    for (const std::string& line : lines) file << line << '\n';
    return ok;
}

int main(int argc, char** argv) {
    const bool blessing = argc > 1 && std::strcmp(argv[1], "--bless") == 0;
    if (blessing) {
        --argc;
        ++argv;
    }
    if (blessing ? argc != 4 : argc != 3 && argc != 4) {
        std::cerr << "usage: e2e_runner QUARN_BINARY CASE_FILE [CASE_NAME]\n"
                     "       e2e_runner --bless QUARN_BINARY CASE_FILE CASE_NAME\n";
        return 2;
    }
    std::string binary = fs::absolute(argv[1]).string();
    setenv("QUARN", binary.c_str(), 1);
    setenv("QUARN_CASE_FILE", fs::absolute(argv[2]).c_str(), 1);
    std::vector<Case> cases = readCases(argv[2]);
    if (argc == 4) {
        std::erase_if(cases, [&](const Case& c) { return c.name != argv[3]; });
        if (cases.empty()) {
            std::cerr << argv[2] << ": no case named '" << argv[3] << "'\n";
            return 2;
        }
    }
    fs::path root = fs::temp_directory_path() / ("quarn-e2e-" + std::to_string(getpid()));
    int passed = 0, failed = 0, skipped = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        fs::path dir = root / std::to_string(i);
        fs::create_directories(dir);
        for (const auto& [name, text] : c.files) writeFile(dir / name, text);
        if (!c.setup.empty()) {
            int setupStatus = runScript(c, dir, c.setup, ".setup-stdout");
            if (setupStatus == SKIP_STATUS) {
                ++skipped;
                std::cout << "SKIP " << argv[2] << ":" << c.line << ": " << c.name << ": "
                          << readFile(dir / ".script-stderr");
                continue;
            }
            if (setupStatus != 0) {
                ++failed;
                std::cout << "FAIL " << argv[2] << ":" << c.line << ": " << c.name << "\n  setup exit status "
                          << setupStatus << ":\n"
                          << readFile(dir / ".script-stderr");
                continue;
            }
        }
        int status = runCase(binary, c, dir);
        std::string out = readFile(dir / ".stdout"), err = readFile(dir / ".stderr");
        if (blessing) {
            fs::remove_all(root);
            const bool blessed = bless(argv[2], c, status, out, err);
            std::cout << (blessed ? "blessed " : "partly blessed ") << argv[2] << ": " << c.name << "\n";
            return blessed ? 0 : 1;
        }
        bool outOk = matches(c.out, out), errOk = matches(c.err, err);
        int checkStatus = 0;
        std::string checkOut;
        if (!c.check.empty()) {
            checkStatus = runScript(c, dir, c.check, ".check-stdout");
            checkOut = readFile(dir / ".check-stdout");
        }
        bool checkOk = checkStatus == 0 && matches(c.checkOut, checkOut);
        if (outOk && errOk && checkOk && status == c.exitStatus) {
            ++passed;
        } else {
            ++failed;
            std::cout << "FAIL " << argv[2] << ":" << c.line << ": " << c.name << "\n";
            if (status != c.exitStatus)
                std::cout << "  exit status expected " << c.exitStatus << ", actual " << status << "\n";
            if (!outOk) report("stdout", c.out, out);
            if (!errOk) report("stderr", c.err, err);
            if (checkStatus != 0)
                std::cout << "  check exit status " << checkStatus << ":\n"
                          << readFile(dir / ".script-stderr");
            if (!matches(c.checkOut, checkOut)) report("check stdout", c.checkOut, checkOut);
        }
    }
    fs::remove_all(root);
    std::cout << passed << " passed, " << failed << " failed";
    if (skipped) std::cout << ", " << skipped << " skipped";
    std::cout << "\n";
    if (failed) return 1;
    return passed == 0 && skipped > 0 ? SKIP_STATUS : 0;
}
