/* Test locale library: compares ASCII letters without regard to case. */
#include <ctype.h>

int qmCollate(const char* a, const char* b) {
  const unsigned char* x = (const unsigned char*)a;
  const unsigned char* y = (const unsigned char*)b;
  for (;; ++x, ++y) {
    int cx = tolower(*x), cy = tolower(*y);
    if (cx != cy || cx == 0) return cx - cy;
  }
}
