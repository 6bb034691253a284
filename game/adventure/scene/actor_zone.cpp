// An actor's zone: a small mesh around the actor that makes it clickable
// and names points of it ("walkto", "lookat"). Its vertices are relative to
// the actor's position (absolute with AFLAG_FIXED_HALO); each draw moves the
// zone by −hotspot and scales it with the actor.
#include <cmath>

#include "game/adventure/debug_trace.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/mesh.h"
#include "game/adventure/scene/actor.h"
#include "game/adventure/scene/scene.h"

bool tGirl::LoadZoneFile(const std::string& file) {
  auto mesh = std::make_unique<tMesh>();
  std::string path = scene ? scene->ResolvePath(file) : file;
  if (mesh->Load(path) != 0) return false;
  mesh->name = name;
  zone = std::move(mesh);
  UpdateZoneTransform();
  return true;
}

void tGirl::DumpZone() { zone.reset(); }

void tGirl::UpdateZoneTransform() {
  if (!zone) return;
  zone->offset = {-hotspot.x, -hotspot.y};
  if (flags & AFLAG_HALO_NO_SCALE) {
    zone->scale = {1, 1};
  } else {
    float s = SceneScaleAtY();
    zone->scale = {scale.x * s, scale.y * s};
  }
}

bool tGirl::ZonePoint(const std::string& label, TVec2& world) const {
  if (!zone) return false;
  TVec2 v;
  if (!zone->LookupVert(label, v)) return false;
  world = (flags & AFLAG_FIXED_HALO) ? v : TVec2{v.x + pos.x, v.y + pos.y};
  return true;
}

TVec2 tGirl::GetZoneWalkToPoint() {
  TVec2 p;
  if (ZonePoint("walkto", p)) return p;
  return pos;
}

bool tGirl::ZoneHit(TVec2 point) const {
  if (!zone) return false;
  TVec2 p = point;
  if (!(flags & AFLAG_FIXED_HALO)) p = {p.x - pos.x, p.y - pos.y};
  if (depthMode == kDepthOverHud) {
    TVec2 hud = GetGameWideValues().hudOffset;
    p = {p.x - hud.x, p.y - hud.y};
  }
  if (rotation != 0) {
    float c = std::cos(-rotation), s = std::sin(-rotation);
    p = {p.x * c - p.y * s, p.x * s + p.y * c};
  }
  return zone->PolyCollide(p) >= 0;
}
