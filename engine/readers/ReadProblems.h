#pragma once
#include "engine/core/PrintMessage.h"

#include <algorithm>
#include <string>
#include <vector>

/// What a model reader found wrong with a file: each kind of damage goes to the debug log once per file, as
/// "path: what".
class ReadProblems {
public:
    explicit ReadProblems(std::string path) : path_(std::move(path)) {}

    void Report(const char* what) {
        if (std::find(reported_.begin(), reported_.end(), what) != reported_.end()) return;
        reported_.push_back(what);
        PrintMessage("%s: %s", path_.c_str(), what);
    }

private:
    std::string path_;
    std::vector<const char*> reported_;
};
