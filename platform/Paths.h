#pragma once
#include <cstdio>
#include <string>
#include <sys/stat.h>

// Path rules for data written on a system with backslashes and letter-case-blind file names. The platform is
// the lowest layer: anything above that opens files by name can use these.
namespace platform {

/// path with every backslash turned into a slash.
std::string WithSlashes(std::string path);

/// True when a and b are equal ignoring ASCII letter case.
bool EqualIgnoringCase(const std::string& a, const std::string& b);

/// The existing path whose parts equal those of path ignoring ASCII letter case (backslashes taken as slashes),
/// or "" when there is none. A spelling that exists as written wins; folders that differ only in case are all
/// tried. A name ending in a slash keeps it. Each folder's names are read once and kept while its time stamp
/// is unchanged, so a lookup costs a stat per folder and a hash probe per part.
std::string FindPathIgnoringCase(const std::string& path);
/// The same, also telling whether every part was found exactly as written.
std::string FindPathIgnoringCase(const std::string& path, bool& as_written);

/// Held for the length of one model load: while one lives, each folder's list of names is checked against the disk
/// once and then trusted, so the model's texture names cost a hash probe each. Outside loads every lookup checks.
class FolderTrust {
public:
    FolderTrust();
    ~FolderTrust();
    FolderTrust(const FolderTrust&) = delete;
    FolderTrust& operator=(const FolderTrust&) = delete;
};

/// The path to use for an existing file or folder: as written when it exists, else the case-blind match, else
/// path with slashes (so a failing open still names something sensible).
std::string ResolvePath(const std::string& path);

/// The path to create or truncate: the folders (and the file, when it exists) as they are spelt on disk.
std::string PathForWriting(const std::string& path);

/// fopen that refuses empty names, names with a zero byte inside and directories. When info is given it gets
/// the opened file's status from the one fstat the directory test makes, so a caller needs no second one.
std::FILE* OpenExact(const std::string& path, const char* mode, struct stat* info = nullptr);

/// Opens path for binary reading, trying it as written, then through FindPathIgnoringCase; null when neither.
/// info, when given, gets the opened file's status.
std::FILE* OpenForReading(const std::string& path, struct stat* info = nullptr);

// Path pieces the way the game and the readers name them; both separators count.
/// The text after the last dot of the file name, without the dot, case as written; empty when there is none.
std::string ExtractExt(const std::string& path);
/// The path before its last separator; empty when there is none.
std::string ExtractDir(const std::string& path);
/// The path after its last separator.
std::string StripDir(const std::string& path);

} // namespace platform
