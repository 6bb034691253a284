#pragma once
// Where the string tables come from: the global table at start-up and one
// table per scene.
#include <memory>
#include <string>
#include <vector>

class TStringTable;

// Start-up (after the file index exists): ReplaceFromFile("strings.xml"),
// then MergeFile for every extra string file under "user:", then under
// "common:" (see FindExtraStringFiles), so that later files win. Returns
// whether "strings.xml" loaded; the caller then tells the window-script
// system that strings are loaded.
bool LoadStartupStringTables(TStringTable& global);

// The files in the index under `root` ("user:" or "common:"), not in
// sub-folders, whose names begin with "string" and contain ".xml", in
// listing (name) order, as full virtual names.
std::vector<std::string> FindExtraStringFiles(const std::string& root);

// A scene's table: a copy of the shared scene table (made once per run as a
// copy of `global`, with its silentMissing, merged with
// "quest/strings_shared.xml") merged with "strings_" + sceneName + ".xml" in
// `sceneFolder`. Lookups in it never log missing labels.
std::unique_ptr<TStringTable> LoadSceneStringTable(const TStringTable& global, const std::string& sceneFolder,
                                                   const std::string& sceneName);
// Forgets the shared scene table, so that the next scene builds it anew
// (shut-down and tests).
void ResetSharedSceneStrings();
