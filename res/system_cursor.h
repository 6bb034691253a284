#pragma once
// The built-in cursor image, indexed as "__systemcursor__.png" when the
// assets do not provide one.
#include <cstddef>

inline constexpr const char kSystemCursorName[] = "__systemcursor__.png";
const unsigned char* SystemCursorPng();
size_t SystemCursorPngSize();
