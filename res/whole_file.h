#pragma once
// Writing a whole file by virtual name so that it is replaced at once: the
// next reader, also after a kill or a crash mid-write, finds either the old
// or the new contents. Every file the game rewrites whole goes through here
// ("user:prefs.dat", "common:display.xml").
#include <string>

// Replaces the file behind `name` (a data-folder name such as
// "user:prefs.dat" or a "::" raw path) with `bytes`, creating missing
// sub-folders of a data folder. False, with the old file untouched and a
// short reason, when it cannot be written; the caller logs.
bool ReplaceWholeFile(const std::string& name, const std::string& bytes, std::string& reason);

// Start-up: removes the temporary files that replacements of a killed run
// left in the user and common data folders, unless their writer still runs.
void RemoveAbandonedReplacements();
