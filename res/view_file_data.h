#pragma once
// Shared reading logic of the read-only views (archive members, memory
// blocks): bytes come straight from the viewed memory into the caller's
// buffer.
#include "res/file_data.h"

class TViewFileData : public TFileData {
 public:
  void Close() override;
  void Unget() override;
  // Moves the position and keeps it inside [0, size].
  void Seek(int64_t offset, int origin) override;
  int64_t Size() override { return static_cast<int64_t>(size_); }
  int64_t Tell() override { return static_cast<int64_t>(pos_); }
  // Raw mode copies; read-text mode drops every carriage return, so fewer
  // bytes than asked may come back before the end.
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override { return 0; }

 protected:
  void SetView(const uint8_t* base, size_t size, int mode);
  size_t Position() const { return pos_; }
  // Called after each read and seek with whether the position is at the end.
  virtual void OnPosition(bool readReachedEnd, bool seekLandedBeforeEnd) {}

 private:
  const uint8_t* base_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  bool text_ = false;
};
