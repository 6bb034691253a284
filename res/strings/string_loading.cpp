/*
 * Builds the global string table at start-up and one table per scene, layered so that later merges
 * overwrite earlier labels. Scene tables start from one shared table held in a function-local
 * static. That table is built on the first scene load and dropped only by ResetSharedSceneStrings.
 */
#include "res/strings/string_loading.h"

#include "res/file_system.h"
#include "res/strings/string_table.h"

namespace {

std::unique_ptr<TStringTable>& SharedSceneTable() {
  static std::unique_ptr<TStringTable> shared;
  return shared;
}

}  // namespace

std::vector<std::string> FindExtraStringFiles(const std::string& root) {
  std::vector<std::string> names;
  std::string cursor;
  while (FindNext(root, cursor, false)) {
    // Only the part of each found name after the root's length is matched. For example,
    // "user:strings_fr.xml" passes.
    std::string file = cursor.substr(root.size());
    if (file.compare(0, 6, "string") == 0 && file.find(".xml") != std::string::npos) names.push_back(cursor);
  }
  return names;
}

bool LoadStartupStringTables(TStringTable& global) {
  bool loaded = global.ReplaceFromFile("strings.xml");
  for (const char* root : {"user:", "common:"})
    for (const std::string& name : FindExtraStringFiles(root)) global.MergeFile(name);
  return loaded;
}

std::unique_ptr<TStringTable> LoadSceneStringTable(const TStringTable& global, const std::string& sceneFolder,
                                                   const std::string& sceneName) {
  std::unique_ptr<TStringTable>& shared = SharedSceneTable();
  // Built only once, so later changes to `global` reach scene tables only after
  // ResetSharedSceneStrings.
  if (!shared) {
    shared = std::make_unique<TStringTable>(global);
    shared->MergeFile("quest/strings_shared.xml");
  }
  auto table = std::make_unique<TStringTable>(*shared);
  std::string path = sceneFolder;
  // Adds a separator only when one is missing: "quest/castle" and "hall" give
  // "quest/castle/strings_hall.xml".
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  table->MergeFile(path + "strings_" + sceneName + ".xml");
  table->SetSilentMissing(true);
  return table;
}

void ResetSharedSceneStrings() { SharedSceneTable().reset(); }
