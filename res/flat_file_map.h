#pragma once
// A read-only view of one archive member ("@archive:offset,size"), read
// straight from the archive's mapping, which it keeps alive while open.
#include <memory>

#include "res/view_file_data.h"

namespace platform {
class MappedFile;
}

class TFlatFileMap : public TViewFileData {
 public:
  // `name` is the virtual name, for the log.
  explicit TFlatFileMap(std::string name) : name_(std::move(name)) {}
  bool Open(const std::string& location, int mode) override;
  void Close() override;
  void Unget() override;
  bool Eof() override { return eof_; }

 protected:
  void OnPosition(bool readReachedEnd, bool seekLandedBeforeEnd) override;

 private:
  std::string name_;
  std::shared_ptr<const platform::MappedFile> mapping_;
  bool eof_ = false;
};
