#pragma once
// Registers the widget window types with the window-script system: each
// becomes a creator for description tables and a script constructor.
class TWindowScript;

// "Bitmap", "Button", "Text", "TextEdit", "Slider" and "TSlider".
void RegisterWidgetCreators(TWindowScript& script);
