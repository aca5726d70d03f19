#pragma once
#include <cstddef>
#include <string>

// Files compiled into the program, reached as "incbin::NAME" (the protocol word in any letter case). Names
// match with backslashes as slashes and ignoring letter case, like the files on disk.
namespace platform {

/// Bytes of one embedded file; they live as long as the program.
struct IncbinFile {
    const unsigned char* data = nullptr;
    size_t size = 0;
};

/// Registers (or replaces) an embedded file under name. Returns true, so it can initialise a static.
bool RegisterIncbin(const std::string& name, const void* data, size_t size);

/// The embedded file registered under name, or a file with null data when there is none.
IncbinFile FindIncbin(const std::string& name);

/// When url starts with "incbin::" (any case), the name after it; otherwise false.
bool SplitIncbinUrl(const std::string& url, std::string& name);

} // namespace platform
