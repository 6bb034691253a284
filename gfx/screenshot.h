#pragma once
// Screenshots: the last presented frame (without the cursor) as a PNG file.
// The replay command "screenshot PATH" uses it:
//   replay->screenshot = [](const std::string& path) { return WriteScreenshot(path); };
#include <string>

// `path` is a real file path. False (with one log line) when there is no
// display or frame, or the file cannot be written.
bool WriteScreenshot(const std::string& path);
