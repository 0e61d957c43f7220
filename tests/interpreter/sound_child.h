// The real sorvane program in a child process for the sound tests: a script
// in, the output out, the key channel on file descriptor 3.
#pragma once

#include "sorvane_child.h"

#include <string>
#include <utility>
#include <vector>

namespace soundtest {

using sorvanetest::Clock;

// Always with the key channel; sound work takes longer to answer.
class Child : public sorvanetest::Child {
public:
    Child(const std::string& binary, const std::string& cwd,
          const std::vector<std::pair<std::string, std::string>>& env)
        : sorvanetest::Child(binary,
                             {.keyChannel = true, .keyFdValue = {}, .cwd = cwd, .env = env}) {}
    std::string readUntil(const std::string& suffix, int timeoutMs = 20000) {
        return sorvanetest::Child::readUntil(suffix, timeoutMs);
    }
    std::string readAll(int timeoutMs = 120000) { return sorvanetest::Child::readAll(timeoutMs); }
};

} // namespace soundtest
