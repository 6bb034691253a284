// qmpack: makes and checks the ".qmp" archives the engine mounts.
//   qmpack create OUT.qmp FOLDER    pack every file below FOLDER
//   qmpack list A.qmp               one line per member: offset, size, name
//   qmpack extract A.qmp FOLDER     write every member below FOLDER
//   qmpack verify A.qmp             check the table and every member
// A damaged archive exits with status 1 and a message naming the fault;
// wrong usage exits with status 2.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "platform/files.h"
#include "platform/mapped_file.h"
#include "res/archive.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "qmpack: %s\n", message.c_str());
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: qmpack create OUT.qmp FOLDER\n"
               "       qmpack list A.qmp\n"
               "       qmpack extract A.qmp FOLDER\n"
               "       qmpack verify A.qmp\n");
  return 2;
}

bool WriteFile(const std::string& path, const char* data, size_t size) {
  auto stream = platform::FileStream::Open(path, platform::FileStream::Mode::kWrite);
  if (!stream) return false;
  return stream->Write(data, size) == size && stream->Flush();
}

// Every file below `folder`, as (archive name, real path). Sub-folders named
// ".svn" are left out, as the engine's own scan does.
bool Collect(const std::string& folder, const std::string& prefix, std::vector<std::pair<std::string, std::string>>& out,
             int depth) {
  if (depth > 32) return false;
  for (const platform::DirEntry& e : platform::ListDirectory(folder)) {
    std::string real = folder + "/" + e.name;
    if (e.isDirectory) {
      if (e.name == ".svn") continue;
      if (!Collect(real, prefix + e.name + "/", out, depth + 1)) return false;
    } else {
      out.emplace_back(prefix + e.name, real);
    }
  }
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A member name that stays inside the extraction folder: relative, no empty,
// "." or ".." parts. Backslashes count as "/", as in the engine.
bool SafeName(std::string name, std::string& path) {
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.empty() || name[0] == '/') return false;
  size_t pos = 0;
  while (pos <= name.size()) {
    size_t slash = name.find('/', pos);
    if (slash == std::string::npos) slash = name.size();
    std::string part = name.substr(pos, slash - pos);
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos) return false;
    pos = slash + 1;
  }
  path = name;
  return true;
}

struct OpenArchive {
  std::unique_ptr<platform::MappedFile> file;
  res::ArchiveTable table;
};

// Opens and checks an archive; "" on success, else the fault.
std::string Load(const std::string& path, OpenArchive& a) {
  if (!platform::FileExists(path)) return path + ": no such file";
  a.file = platform::MappedFile::Open(path);
  if (!a.file) return path + ": cannot be read";
  a.table = res::ReadArchiveTable(a.file->data(), a.file->size());
  if (!a.table.ok()) return path + ": damaged archive: " + a.table.error;
  if (!a.table.skipped.empty()) return path + ": damaged archive: " + a.table.skipped.front();
  std::map<std::string, std::string> seen;
  for (const res::ArchiveEntry& e : a.table.entries) {
    std::string name(e.name), ignored;
    if (!SafeName(name, ignored)) return path + ": damaged archive: unsafe member name \"" + name + "\"";
    auto [it, fresh] = seen.emplace(Lower(name), name);
    if (!fresh)
      return path + ": damaged archive: member names \"" + it->second + "\" and \"" + name +
             "\" are the same ignoring case";
  }
  return std::string();
}

int Create(const std::string& out, std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!platform::IsDirectory(folder)) return Fail(folder + ": not a folder");
  std::vector<std::pair<std::string, std::string>> files;
  if (!Collect(folder, "", files, 0)) return Fail(folder + ": folders nested too deeply");
  std::sort(files.begin(), files.end());
  std::vector<res::ArchiveMember> members;
  members.reserve(files.size());
  for (const auto& [name, real] : files) {
    res::ArchiveMember m;
    m.name = name;
    if (!platform::FileStream::ReadWhole(real, m.data)) return Fail(real + ": cannot be read");
    members.push_back(std::move(m));
  }
  std::string bytes, error;
  if (!res::BuildArchive(members, bytes, error)) return Fail(out + ": " + error);
  // Written beside and renamed over, so that a game that has the old archive
  // mapped keeps reading the old file.
  size_t slash = out.rfind('/');
  if (slash != std::string::npos && slash > 0 && !platform::MakeDirectories(out.substr(0, slash)))
    return Fail(out.substr(0, slash) + ": cannot be created");
  std::string part = out + ".part";
  if (!WriteFile(part, bytes.data(), bytes.size()) || std::rename(part.c_str(), out.c_str()) != 0) {
    std::remove(part.c_str());
    return Fail(out + ": cannot be written");
  }
  std::printf("%s: %zu members, %zu bytes\n", out.c_str(), members.size(), bytes.size());
  return 0;
}

int List(const std::string& path) {
  OpenArchive a;
  std::string fault = Load(path, a);
  if (!fault.empty()) return Fail(fault);
  for (const res::ArchiveEntry& e : a.table.entries)
    std::printf("%10d %10d %.*s\n", e.offset, e.size, static_cast<int>(e.name.size()), e.name.data());
  return 0;
}

int Extract(const std::string& path, std::string folder) {
  OpenArchive a;
  std::string fault = Load(path, a);
  if (!fault.empty()) return Fail(fault);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!platform::MakeDirectories(folder)) return Fail(folder + ": cannot be created");
  for (const res::ArchiveEntry& e : a.table.entries) {
    std::string name;
    SafeName(std::string(e.name), name);
    std::string target = folder + "/" + name;
    size_t slash = target.rfind('/');
    if (!platform::MakeDirectories(target.substr(0, slash))) return Fail(target.substr(0, slash) + ": cannot be created");
    const char* data = reinterpret_cast<const char*>(a.file->data()) + e.offset;
    if (!WriteFile(target, e.size ? data : "", static_cast<size_t>(e.size))) return Fail(target + ": cannot be written");
  }
  std::printf("%s: %zu members extracted to %s\n", path.c_str(), a.table.entries.size(), folder.c_str());
  return 0;
}

int Verify(const std::string& path) {
  OpenArchive a;
  std::string fault = Load(path, a);
  if (!fault.empty()) return Fail(fault);
  uint64_t bytes = 0;
  for (const res::ArchiveEntry& e : a.table.entries) bytes += static_cast<uint64_t>(e.size);
  std::printf("%s: OK, %zu members, %llu bytes of data\n", path.c_str(), a.table.entries.size(),
              static_cast<unsigned long long>(bytes));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "create") return Create(args[1], args[2]);
  if (args.size() == 2 && args[0] == "list") return List(args[1]);
  if (args.size() == 3 && args[0] == "extract") return Extract(args[1], args[2]);
  if (args.size() == 2 && args[0] == "verify") return Verify(args[1]);
  return Usage();
}
