#pragma once
// Replacing a whole file so that a reader, or the next run after a kill or a
// crash, finds either the old or the new contents, never a mix.
//
// ReplaceFileContents writes the bytes to a temporary file in the target's
// folder, flushes it to disk, renames it over the target and flushes the
// folder. The temporary file is named "<target name>.<pid>-<n>.lktmp" and is
// held under an exclusive lock while it is written, so that another process
// can tell whether its writer still runs. On failure the target is untouched
// and the temporary file is removed.
//
// Any thread may call these functions; two writers of the same target in one
// process must not overlap (the last rename wins).
#include <cstddef>
#include <string>

namespace platform {

// False with a short reason ("cannot create the temporary file: No space
// left on device") when the file could not be replaced.
bool ReplaceFileContents(const std::string& path, const void* data, size_t size, std::string& reason);

// Removes the temporary files that writers of killed runs left in `folder`
// (not below it): those whose lock is free and whose writing process no
// longer runs. Returns how many were removed.
int RemoveAbandonedTemporaryFiles(const std::string& folder);

// Makes the next ReplaceFileContents fail at one step, for tests of the
// callers' failure paths. kNone switches it off; each fault fires once.
enum class ReplaceFault { kNone, kCreate, kWrite, kSync, kRename };
void InjectReplaceFault(ReplaceFault fault);

}  // namespace platform
