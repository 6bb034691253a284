/*
 * Maps the description-table class names to widget factory functions; the image widget is
 * registered as "Bitmap" and the slider under two names.
 */
#include "ui/widgets/widget_creators.h"

#include "ui/widgets/button.h"
#include "ui/widgets/image.h"
#include "ui/widgets/slider.h"
#include "ui/widgets/text.h"
#include "ui/widgets/text_edit.h"
#include "ui/window_script.h"

void RegisterWidgetCreators(TWindowScript& script) {
  script.RegisterCreator("Bitmap", &TImage::Create);
  script.RegisterCreator("Button", &TButton::Create);
  script.RegisterCreator("Text", &TText::Create);
  script.RegisterCreator("TextEdit", &TTextEdit::Create);
  script.RegisterCreator("Slider", &TSlider::Create);
  script.RegisterCreator("TSlider", &TSlider::Create);
}
