#pragma once
// quorvale-find's command line parsed from a list of arguments, as the program
// would see them after its own name; shared by the tests and the fuzz target.

#include <string>
#include <vector>

#include "find/FindOptions.h"

namespace quorvale::testing {

inline CommandLine parseArguments(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "quorvale-find");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return parseCommandLine(static_cast<int>(arguments.size()), argv.data());
}

}  // namespace quorvale::testing
