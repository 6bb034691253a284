/*
 * Draws the main scene's above-HUD layer at this window's origin.
 */
#include "game/windows/overhud.h"

#include "game/adventure/scene/scene.h"
#include "ui/widgets/widget_draw.h"

void TOverhud::Draw() {
  tScene* scene = tScene::Main();
  if (!scene) return;
  TWindowPoint o = DrawOrigin();
  scene->DrawOverHud({static_cast<float>(o.x), static_cast<float>(o.y)});
}
