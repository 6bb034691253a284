/*
 * Wraps a C stdio FILE that FileStream owns through an opaque handle_, which F casts back on every
 * call; the destructor closes it. Open picks the fopen mode, ReadWhole drains a file in 64 KiB
 * chunks, and the other methods map directly onto fread, fwrite, fseeko, ftello, feof and fflush.
 */
#include "platform/file_stream.h"

#include <cstdio>

namespace platform {

namespace {
FILE* F(void* h) { return static_cast<FILE*>(h); }
}  // namespace

std::unique_ptr<FileStream> FileStream::Open(const std::string& path, Mode mode) {
  // "b" opens the file in binary mode; the glibc "e" flag sets close-on-exec on the descriptor.
  const char* m = mode == Mode::kRead ? "rbe" : mode == Mode::kWrite ? "wbe" : "abe";
  FILE* f = std::fopen(path.c_str(), m);
  if (!f) return nullptr;
  return std::unique_ptr<FileStream>(new FileStream(f));
}

bool FileStream::ReadWhole(const std::string& path, std::string& out) {
  auto stream = Open(path, Mode::kRead);
  if (!stream) return false;
  out.clear();
  char buf[65536];
  while (size_t n = stream->Read(buf, sizeof buf)) out.append(buf, n);
  return true;
}

FileStream::~FileStream() { std::fclose(F(handle_)); }

size_t FileStream::Read(void* buffer, size_t count) {
  if (count == 0) return 0;
  return std::fread(buffer, 1, count, F(handle_));
}

size_t FileStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  return std::fwrite(buffer, 1, count, F(handle_));
}

bool FileStream::Seek(int64_t offset, Origin origin) {
  int whence = origin == Origin::kStart ? SEEK_SET : origin == Origin::kCurrent ? SEEK_CUR : SEEK_END;
  return fseeko(F(handle_), static_cast<off_t>(offset), whence) == 0;
}

int64_t FileStream::Tell() const { return static_cast<int64_t>(ftello(F(handle_))); }

bool FileStream::Eof() const { return std::feof(F(handle_)) != 0; }

bool FileStream::Flush() { return std::fflush(F(handle_)) == 0; }

}  // namespace platform
