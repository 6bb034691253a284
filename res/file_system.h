#pragma once
// The virtual file system: one process-wide index from virtual name (lower
// case, "/" separators) to a location, built once at start-up, plus the
// roots that reach the data folders and raw disk paths.
//
// Virtual names:
//   "scripts/main.lua"    an indexed asset (loose file under "assets" or an
//                         archive member); "assets/" in front is optional
//   "::assets/foo.xml"    a raw path relative to the current directory
//   "user:prefs.dat"      the per-user data folder ("common:", "desktop:")
// Names are case-insensitive and a backslash counts as "/".
//
// Locations (what Resolve returns):
//   a real path ("assets/Images/A.png"), as the file is spelled on disk;
//   "@" archive ":" offset "," size for an archive member;
//   "&" address "," size (decimal) for a block of memory.
#include <cstddef>
#include <memory>
#include <string>

namespace platform {
class MappedFile;
}

// Start-up, step "data folders": the three real folders (absolute, no
// trailing slash; "" when unknown) behind "user:", "common:" and "desktop:".
void RegisterFileRoots(const std::string& userDataFolder, const std::string& commonDataFolder,
                       const std::string& desktopFolder);
const std::string& UserDataFolder();
const std::string& CommonDataFolder();
const std::string& DesktopFolder();

// Start-up, step "file index": indexes the "assets" folder of the current
// directory (mounting its ".qmp" archives first, so loose files override
// archive members), then, unless the setting "activex" is "1", the user and
// common data folders under "user:" and "common:", and finally the built-in
// "__systemcursor__.png" when nothing provides one.
void BuildFileIndex();

// Scans `realFolder` into the index under `virtualPrefix` ("" for assets;
// "." counts as ""). With an empty prefix the ".qmp" archives at the top of
// the folder are mounted first, in ascending name order, and a leading
// "assets/" is dropped from the virtual names.
void AddDirectory(const std::string& realFolder, const std::string& virtualPrefix);

// Maps an archive found through the file system (e.g. "::assets/a.qmp") and
// indexes its members; an archive mounted again under the same name keeps
// its number. False (with one log line) when it cannot be used.
bool MountArchive(const std::string& name);

// Indexes `name` as a read-only block of memory that the caller keeps alive;
// a null address removes the name.
void AddMemoryFile(const std::string& name, const void* address, size_t size);

// The location of `name`, or "" when it cannot be used. When `reading`, data
// folder names must exist with read and write access.
std::string Resolve(const std::string& name, bool reading);
bool Exists(const std::string& name);

// Iterates the index names that begin with `prefix`, in order. `cursor`
// holds the previous name ("" to start) and receives the next one. Without
// `recursive`, names with a "/" after the prefix are skipped.
bool FindNext(const std::string& prefix, std::string& cursor, bool recursive);

// The mapped view of archive `number`; null when there is none. Readers keep
// the view alive for as long as they hold it.
std::shared_ptr<const platform::MappedFile> GetArchiveMapping(int number);
size_t ArchiveCount();
size_t FileIndexSize();

// Drops the index, the archives and the roots (shut-down and tests).
void ResetFileSystem();

// Lower case (ASCII) with every backslash turned into "/".
std::string NormalizeVirtualName(const std::string& name);
