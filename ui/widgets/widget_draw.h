#pragma once
// Drawing helpers shared by the widgets. Windows draw relative to the
// window renderer's origin (the screen position of the window being drawn);
// pictures go through the renderer as textured quads.
#include "ui/window_geometry.h"

class TTexture;

// The screen position of the window being drawn ((0, 0) without a window
// renderer).
TWindowPoint DrawOrigin();

// Draws `texture` with its top-left corner at (x, y) of the window being
// drawn, normally blended. `flip` holds kImageMirrorX/Y; `quarterTurn`
// turns the picture clockwise by a quarter turn so that it still covers
// (x, y) .. (x + scaled height, y + scaled width).
void DrawWindowTexture(TTexture& texture, float x, float y, float scale, float alpha, int flip, bool quarterTurn);
