/*
 * Presents a TFile as a TGetChar so the reader can pull a file byte by byte. Each operation checks
 * IsOpen, so a file that failed to open reads as empty input.
 */
#include "res/xml/xml_file_source.h"

#include "res/file.h"

TGetCharFile::TGetCharFile(std::string path) : path_(std::move(path)), file_(std::make_unique<TFile>()) {
  file_->Open(path_, kFileReadRaw);
}

TGetCharFile::~TGetCharFile() = default;

bool TGetCharFile::IsOpen() const { return file_->IsOpen(); }

int TGetCharFile::Unget(int byte) {
  // Stepping back is a one-byte seek, so `byte` is not written. Only the byte just read can be
  // restored.
  if (!file_->IsOpen() || file_->Tell() <= 0) return -1;
  file_->Seek(-1, kSeekCurrent);
  return byte;
}

int TGetCharFile::Get() { return file_->IsOpen() ? file_->Getc() : -1; }

void TGetCharFile::Rewind() {
  if (file_->IsOpen()) file_->Seek(0, kSeekStart);
}

// ParseFile calls this after sniffing the header, so a "ZXML" file is read whole from a fresh
// handle.
void TGetCharFile::Reopen() {
  file_->Close();
  file_->Open(path_, kFileReadRaw);
}
