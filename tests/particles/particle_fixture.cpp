/*
 * Shared setup for particle tests. It prepares graphics, fixes the particle random seed and
 * registers texture loaders. Effect replaces the single system_ a test works on. Global and Run
 * read from and run script in that system's Lua state.
 */
#include "particle_fixture.h"

#include "gfx/animated_texture.h"
#include "gfx/texture.h"
#include "script/lang/lua.h"
#include "script/script.h"

void ParticleFixture::SetUp() {
  GfxFixture::SetUp();
  // A fixed seed makes random particle values repeat on every run.
  TLuaParticleSystem::UseFixedSeed(true);
  TTexture::RegisterLoaders();
  TAnimatedTexture::RegisterLoaders();
}

void ParticleFixture::TearDown() {
  // The system is destroyed before the graphics fixture tears down.
  system_.reset();
  GfxFixture::TearDown();
}

TLuaParticleSystem& ParticleFixture::Effect(const std::string& text) {
  system_ = std::make_unique<TLuaParticleSystem>();
  EXPECT_TRUE(system_->Load(text));
  return *system_;
}

double ParticleFixture::Global(const char* name) {
  lua_State* L = system_->GetState();
  lua_getglobal(L, name);
  // lua_tonumber gives 0 for a missing or non-numeric global. The pop keeps the stack balanced.
  double v = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return v;
}

void ParticleFixture::Run(const std::string& text) {
  lua_State* L = system_->GetState();
  TScript::FromState(L)->DoString(text.c_str());
}
