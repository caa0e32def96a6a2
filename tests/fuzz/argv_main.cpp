// Command-line fuzzing harness: runs quarn once with the arguments read from
// the file named by its only argument, one argument per line (a line end is
// the only separator, so arguments may hold blanks). Each input runs in a
// process of its own, so nothing needs resetting between inputs.
#include <fstream>
#include <string>
#include <vector>

#include "driver/pipeline.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<std::string> words{"quarn"};
    for (std::string line; std::getline(in, line);) words.push_back(line);
    std::vector<char*> arguments;
    for (std::string& w : words) arguments.push_back(w.data());
    arguments.push_back(nullptr);
    return quarnMain((int)words.size(), arguments.data());
}
