// The actor's particle effect ("party") and its particle container.
//
// The effect is a particle system of its own whose script state has the
// game bindings and two parameters: "dLocus", the emitter point (the actor's
// position plus the particle offset at the actor's drawn scale), and
// "dScale", the actor's drawn scale. Each update advances it by 16 ms.
//
// Loaded at depth 0 it is drawn with the actor, after the scene's layers;
// at any other depth it gets a sprite of its own in the actor's layer, so
// that it sorts among the other sprites by that depth. Either way the
// particles are drawn relative to the emitter point, so an effect that
// spawns around (0, 0) moves with the actor; with AFLAG_NEW_PARTY they are
// drawn relative to the world origin instead, so particles placed at
// dLocus stay where they were born while the actor walks on.
#include <cmath>

#include "game/adventure/debug_trace.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/scene/actor.h"
#include "game/adventure/scene/scene.h"
#include "gfx/particles/fx_sprite.h"
#include "gfx/particles/lua_particle_system.h"
#include "gfx/particles/particle_function.h"
#include "gfx/renderer.h"
#include "gfx/sprite/sprite.h"

namespace {

// "dScale": the actor's drawn scale (x, y).
class TActorScale : public TEmitterVector {
 public:
  TActorScale() : TEmitterVector(1, 1) {}
  const char* GetClassName() const override { return "TActorScale"; }
};

// The effect's own sprite: draws the actor's particles at its position.
class TActorPartySprite : public TSprite {
 public:
  TActorPartySprite(TLuaParticleSystem* system, int layer) : TSprite(layer), system_(system) {}
  const char* GetClassName() const override { return "TActorPartySprite"; }
  void Detach() { system_ = nullptr; }

  void Draw(const TDrawParams& parentParams, int depth) override {
    if (!IsVisible() || !system_) return;
    TRenderer& r = TRenderer::Get();
    bool opened = false;
    if (!r.In2d()) {
      if (!r.Begin2d()) return;
      opened = true;
    }
    TDrawParams p = Combine(parentParams);
    // The effect sets its own blend mode; what is drawn after it keeps
    // the one in force before.
    int blend = r.GetBlendMode();
    system_->Draw({p.matrix.m[2][0], p.matrix.m[2][1]});
    r.SetBlendMode(blend);
    if (opened) r.End2d();
  }

 private:
  TLuaParticleSystem* system_;
};

}  // namespace

TVec2 tGirl::PartyLocus() const {
  float s = SceneScaleAtY();
  return {pos.x + partyOffset.x * scale.x * s, pos.y + partyOffset.y * scale.y * s};
}

void tGirl::LoadPartyDepth(std::string file, int32_t depth) {
  DebugTrace("tGirl[%s]::LoadPartyDepth(%s, %d)\n", name, file, depth);
  std::string path = scene ? scene->ResolvePath(file) : file;
  // The new effect is made and loaded beside the old one: an effect that
  // does not load leaves the actor as it was.
  auto system = std::make_unique<TLuaParticleSystem>();
  if (lua_State* L = system->GetState()) RegisterGameBindings(L);
  std::shared_ptr<TEmitterVector> locus = std::make_shared<TEmitterLocus>();
  std::shared_ptr<TEmitterVector> scaleFn = std::make_shared<TActorScale>();
  TVec2 at = PartyLocus();
  float s = SceneScaleAtY();
  locus->Set(at.x, at.y);
  scaleFn->Set(scale.x * s, scale.y * s);
  system->AddParameter("dLocus", locus);
  system->AddParameter("dScale", scaleFn);
  if (!system->Load(path)) {
    DebugTrace("tGirl[%s]::LoadPartyDepth(%s) failed\n", name, path);
    return;
  }
  DumpParty();
  party = std::move(system);
  partyLocus = locus;
  partyScale = scaleFn;
  partyDepth = depth;
  if (depth != 0) {
    partySprite = std::make_shared<TActorPartySprite>(party.get(), depth);
    AttachSprites();
  }
  PlaceParty();
}

void tGirl::LoadPartyContainer(std::string file) {
  DebugTrace("tGirl[%s]::LoadPartyContainer(%s)\n", name, file);
  std::string path = scene ? scene->ResolvePath(file) : file;
  auto container = std::make_shared<TFxSprite>(depthValue);
  container->SetDrivenByOwner(true);
  if (!container->LoadFx(path)) {
    DebugTrace("tGirl[%s]::LoadPartyContainer(%s) failed\n", name, path);
    return;
  }
  if (partyContainer) partyContainer->RemoveFromParent();
  partyContainer = container;
  AttachSprites();
  PlaceParty();
}

void tGirl::DumpParty() {
  if (partySprite) {
    static_cast<TActorPartySprite*>(partySprite.get())->Detach();
    partySprite->RemoveFromParent();
    partySprite.reset();
  }
  party.reset();
  partyLocus.reset();
  partyScale.reset();
  partyDepth = 0;
}

void tGirl::ReleaseParty() {
  DumpParty();
  if (partyContainer) {
    partyContainer->RemoveFromParent();
    partyContainer.reset();
  }
}

bool tGirl::PartyFinished() const { return !party || (party->IsDone() && party->ParticleCount() == 0); }

bool tGirl::IsPartyDone() { return PartyFinished(); }

void tGirl::AdvanceParty() {
  float s = SceneScaleAtY();
  if (party) {
    TVec2 at = PartyLocus();
    partyLocus->Set(at.x, at.y);
    partyScale->Set(scale.x * s, scale.y * s);
    party->Update(16.0f);
  }
  if (partyContainer) partyContainer->Advance(16.0f);
}

void tGirl::PlaceParty() {
  TVec2 at = (flags & AFLAG_NEW_PARTY) ? TVec2{0, 0} : PartyLocus();
  if (partySprite) {
    partySprite->SetPosition(at.x, at.y);
    if (partySprite->GetLayer() != partyDepth) partySprite->SetLayer(partyDepth);
  }
  if (partyContainer) {
    TVec2 p = PartyLocus();
    partyContainer->SetPosition(p.x, p.y);
    if (partyContainer->GetLayer() != depthValue) partyContainer->SetLayer(depthValue);
  }
}

void tGirl::DrawParty(TVec2 origin) {
  if (!party || partySprite) return;
  TVec2 at = (flags & AFLAG_NEW_PARTY) ? TVec2{0, 0} : PartyLocus();
  // Into screen coordinates, unless the actor already lives there (fixed
  // to the screen, or above the HUD).
  if (scene && !(flags & AFLAG_FIXED_SCREEN) && depthMode != kDepthOverHud) at = {at.x - scene->Camera().x, at.y - scene->Camera().y};
  TRenderer& r = TRenderer::Get();
  bool opened = false;
  if (!r.In2d()) {
    if (!r.Begin2d()) return;
    opened = true;
  }
  int blend = r.GetBlendMode();
  party->Draw({origin.x + at.x, origin.y + at.y});
  r.SetBlendMode(blend);
  if (opened) r.End2d();
}
