/*
 * Opens a virtual name by resolving it to a location and choosing the backing TFileData by its
 * first character: "@" an archive member, "&" a memory block, anything else a disk file. Other
 * calls forward to that object, with defaults when nothing is open.
 */
#include "res/file.h"

#include "platform/files.h"
#include "res/disk_file_data.h"
#include "res/file_system.h"
#include "res/flat_file_map.h"
#include "res/memory_file.h"

namespace {

// True only when `path` lies strictly below `folder`: "/d/a" is inside "/d", but "/d" and "/da/x"
// are not.
bool InsideFolder(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

}  // namespace

TFile::TFile() = default;
TFile::~TFile() = default;

bool TFile::Open(const std::string& name, int mode) {
  Close();
  // Out-of-range modes fall back to read-text before the read or write choice is made.
  if (mode < kFileReadRaw || mode > kFileAppendText) mode = kFileReadText;
  bool reading = IsReadingMode(mode);
  std::string location = Resolve(name, reading);
  if (location.empty()) return false;

  std::unique_ptr<TFileData> data;
  if (location[0] == '@' || location[0] == '&') {
    if (!reading) return false;
    if (location[0] == '@')
      data = std::make_unique<TFlatFileMap>(name);
    else
      data = std::make_unique<TMemoryFile>();
  } else {
    if (!reading) {
      const std::string& user = UserDataFolder();
      const std::string& common = CommonDataFolder();
      // Picks the user folder when the path lies inside it, else tests the common folder; a path
      // in neither creates no folders.
      const std::string& folder = InsideFolder(location, user) ? user : common;
      if (InsideFolder(location, folder)) {
        size_t slash = location.rfind('/');
        // Example: writing "/d/saves/slot/1.dat" with folder "/d" creates "/d/saves/slot"; a file
        // directly in "/d" needs none.
        if (slash > folder.size()) platform::MakeDirectories(location.substr(0, slash));
      }
    }
    data = std::make_unique<TDiskFileData>();
  }
  if (!data->Open(location, mode)) return false;
  data_ = std::move(data);
  return true;
}

void TFile::Close() {
  if (data_) data_->Close();
  data_.reset();
}

size_t TFile::Read(void* buffer, size_t count) { return data_ ? data_->Read(buffer, count) : 0; }
size_t TFile::Write(const void* buffer, size_t count) { return data_ ? data_->Write(buffer, count) : 0; }

void TFile::Seek(int64_t offset, int origin) {
  if (data_) data_->Seek(offset, origin);
}

int64_t TFile::Tell() const { return data_ ? data_->Tell() : 0; }
int64_t TFile::Size() const { return data_ ? data_->Size() : 0; }
bool TFile::Eof() const { return !data_ || data_->Eof(); }

int TFile::Getc() {
  if (!data_) return -1;
  unsigned char c;
  // In read-text mode a carriage return yields no byte; keep going until a
  // byte arrives or the file ends.
  for (;;) {
    if (data_->Read(&c, 1) == 1) return c;
    // Ends when Eof is set or the position has reached the size, so a file ending in carriage
    // returns still ends.
    if (data_->Eof() || data_->Tell() >= data_->Size()) return -1;
  }
}

void TFile::Ungetc() {
  if (data_) data_->Unget();
}

std::string TFile::ReadAll() {
  std::string out;
  if (!data_) return out;
  int64_t left = data_->Size() - data_->Tell();
  if (left > 0) {
    out.resize(static_cast<size_t>(left));
    // The second resize trims to what Read returned, which is fewer bytes when text mode drops
    // carriage returns.
    out.resize(data_->Read(out.data(), out.size()));
  }
  // Disk streams may hold more than measured (a file still growing).
  char buf[4096];
  while (size_t n = data_->Read(buf, sizeof buf)) out.append(buf, n);
  return out;
}

bool ReadWholeFile(const std::string& name, std::string& out, int mode) {
  TFile f;
  out.clear();
  if (!f.Open(name, mode)) return false;
  out = f.ReadAll();
  return true;
}
