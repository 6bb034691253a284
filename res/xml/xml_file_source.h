#pragma once
// A byte source over a file opened by virtual name (read-raw mode).
#include <memory>
#include <string>

#include "res/xml/xml_char_source.h"

class TFile;

class TGetCharFile : public TGetChar {
 public:
  explicit TGetCharFile(std::string path);
  ~TGetCharFile() override;

  // -1 when the file did not open or nothing lies before the position.
  int Unget(int byte) override;
  int Get() override;
  void Rewind() override;
  // Closes the file and opens the same path again.
  void Reopen();

  bool IsOpen() const;
  // The open file, or null.
  TFile* File() { return IsOpen() ? file_.get() : nullptr; }

 private:
  std::string path_;
  std::unique_ptr<TFile> file_;
};
