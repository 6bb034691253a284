#pragma once
// The debug overlay's text (alt+F1): version, frame rate, sprite count and
// memory lines in red, drawn by the renderer over its black box.
#include <string>

class TRenderer;

// The overlay text for this frame, from the frame rate and the settings
// "current_sprite_count", "texture_ram_allocated" and
// "max_texture_ram_allocated".
std::string DebugOverlayText(double fps);

// Makes `renderer` draw the overlay text (through its drawOverlayText hook)
// with a 512 × 512 text box of the built-in font, size 16, red, made on
// first use. Call once at start-up, after the renderer exists.
void InstallDebugOverlay(TRenderer& renderer);
