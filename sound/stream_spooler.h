#pragma once
// TStreamSpooler: reads a source from a position onward, wrapping to the
// start for looping sounds.
#include <cstdint>
#include <memory>

#include "sound/sound_data_source.h"

class TStreamSpooler {
 public:
  explicit TStreamSpooler(std::shared_ptr<TSoundDataSource> source);
  virtual ~TStreamSpooler() = default;

  // Clears `dest` to silence, then writes up to `byteCount` bytes of sound
  // into it; `written` receives the bytes of sound. Returns false when the
  // end of the source was reached without `loop` (the rest stays silent),
  // true otherwise. A looping source with no data at all also ends.
  virtual bool Fill(uint32_t byteCount, uint8_t* dest, uint32_t& written, bool loop);
  virtual void SetPositionSeconds(double seconds);
  virtual double GetDuration() const;

  const std::shared_ptr<TSoundDataSource>& Source() const { return source_; }
  uint64_t Position() const { return position_; }

 private:
  std::shared_ptr<TSoundDataSource> source_;
  uint64_t position_ = 0;
};
