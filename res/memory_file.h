#pragma once
// A read-only view of a block of memory ("&address,size", decimal), kept
// alive by whoever registered it.
#include "res/view_file_data.h"

class TMemoryFile : public TViewFileData {
 public:
  bool Open(const std::string& location, int mode) override;
  bool Eof() override { return Tell() == Size(); }
};
