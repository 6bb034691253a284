/*
 * Encodes the display device's last shown frame as a PNG and writes it to a file. It checks the
 * device, then the encoder, then the stream, and stops with one log line at the first that fails.
 */
#include "gfx/screenshot.h"

#include <fstream>

#include "app/log.h"
#include "gfx/display.h"
#include "gfx/image_codec.h"
#include "platform/draw_device.h"

bool WriteScreenshot(const std::string& path) {
  TDisplay* d = TDisplay::Get();
  platform::DrawDevice* dev = d ? d->Device() : nullptr;
  if (!dev || !dev->HasFrame()) {
    Log("Screenshot %s: no frame has been shown", path.c_str());
    return false;
  }
  const platform::Surface& frame = dev->LastFrame();
  std::string png;
  if (!EncodePng(frame.Pixels(), frame.Width(), frame.Height(), frame.Pitch(), false, png)) {
    Log("Screenshot %s: the image could not be encoded", path.c_str());
    return false;
  }
  // Trunc replaces any existing file. A file that cannot be opened, and a failed write, are both
  // caught by the good() check below.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(png.data(), std::streamsize(png.size()));
  if (!out.good()) {
    Log("Screenshot %s: the file could not be written", path.c_str());
    return false;
  }
  return true;
}
