#pragma once
// The one 4 × 4 alpha texture that pixel hit tests of all sprites render
// into. Made on first use; released when the last sprite goes.
#include <memory>

class TTexture;

// The shared target, created when missing; empty when it cannot be made.
std::shared_ptr<TTexture> SpriteHitTestTarget();
// The shared target if it exists (no creation).
std::shared_ptr<TTexture> ExistingSpriteHitTestTarget();
void ReleaseSpriteHitTestTarget();
