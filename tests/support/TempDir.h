#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

/// A fresh folder under the system's temporary folder, removed with everything in it at the end of the scope.
/// With enter set, it is also the working directory for the scope.
class TempDir {
public:
    explicit TempDir(bool enter = false) {
        std::string pattern = (std::filesystem::temp_directory_path() / "grelmoth-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
        if (enter && !path_.empty()) {
            old_cwd_ = std::filesystem::current_path();
            std::filesystem::current_path(path_);
        }
    }
    ~TempDir() {
        std::error_code ec;
        if (!old_cwd_.empty()) std::filesystem::current_path(old_cwd_, ec);
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    /// path/name.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    /// Writes bytes to path/name, making the folders on the way; returns the full path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::filesystem::path full = std::filesystem::path(path_) / name;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return full.string();
    }

private:
    std::string path_;
    std::filesystem::path old_cwd_;
};
