#pragma once
// Measuring the address space a piece of work takes, in a child process of its own.
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

/// The most address space this process has held, in kB; -1 when it cannot be read.
inline long PeakAddressSpaceKB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmPeak:", 0) == 0) return std::stol(line.substr(7));
    return -1;
}

/// Runs work in a child process, whose high-water mark of address space starts afresh, and gives how many MB that
/// mark grew (at most 254), or 255 when work returned false or the mark could not be read.
inline int PeakGrowthMBInChild(const std::function<bool()>& work) {
    const pid_t child = fork();
    if (child == -1) return 255;
    if (child == 0) {
        const long before = PeakAddressSpaceKB();
        const bool ok = work();
        const long grown_mb = (PeakAddressSpaceKB() - before) / 1024;
        _exit(!ok || before < 0 ? 255 : static_cast<int>(std::min(grown_mb, 254L)));
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 255;
    return WEXITSTATUS(status);
}

} // namespace test_support
