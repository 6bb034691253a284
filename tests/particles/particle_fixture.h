#pragma once
// A headless display with one particle system on the fixed seed, and
// helpers to load effect text and read particle records.
#include <memory>
#include <string>

#include "gfx/particles/lua_particle_system.h"
#include "tests/gfx/gfx_fixture.h"

class ParticleFixture : public GfxFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new system loaded with `text`.
  TLuaParticleSystem& Effect(const std::string& text);
  // Float `offset` of the live record at `index` of the pool.
  float At(int index, int offset) { return system_->Pool().Get(index, offset); }
  // A script global of the system's state as a number.
  double Global(const char* name);
  void Run(const std::string& text);

  std::unique_ptr<TLuaParticleSystem> system_;
};
