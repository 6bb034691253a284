/*
 * Holds the single process-wide renderer pointer that windows draw through.
 */
#include "ui/window_renderer.h"

namespace {
TWindowRenderer* gRenderer = nullptr;
}

TWindowRenderer* GetWindowRenderer() { return gRenderer; }
void SetWindowRenderer(TWindowRenderer* renderer) { gRenderer = renderer; }
