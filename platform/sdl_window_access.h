#pragma once
// For platform code only: the SDL window behind a NativeWindow (null for the
// headless one). The display presents through it.
struct SDL_Window;

namespace platform {
class NativeWindow;
SDL_Window* SdlWindowOf(NativeWindow* window);
}  // namespace platform
