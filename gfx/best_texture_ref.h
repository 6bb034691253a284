#pragma once
// The game's process-wide lookups of images and animations by base name
// (cursor pictures, actors, icons): each remembers which variant of a file
// exists and keeps the recently used ones alive.
#include <memory>
#include <string>

class TTexture;
class TAnimatedTexture;

// `options` is a texture option query such as "?simple", or "".
std::shared_ptr<TTexture> BestTextureRef(const std::string& base, const std::string& options = "");
// The animation `name` (".xml" removed): drawn from the image of the same
// base name when there is one, else as its description says.
std::shared_ptr<TAnimatedTexture> BestAnimatedRef(const std::string& name);
// Forgets the variants and lets the kept images go (shut-down, and before
// the display that draws them goes away).
void ResetBestRefs();
