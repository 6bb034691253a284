#pragma once
// Particle renderers. `TParticleRenderer` is the interface a particle system
// draws through; `T2dParticleRenderer` draws each live particle as a
// textured quad from the members its initialisation text allocates first:
// pPosition (2 floats, pixels), pUp (2, the unit up direction; (0, −1) is
// upright), pScale (1), pColor (4, r g b a in 0..1), pFrame (1, frame of an
// animated texture).
//
// All renderers share one growing vertex array and one index array; each
// effect draws with one draw call (pools over 16,384 particles need one
// call per 16,384, as indices are 16-bit). Drawing needs an open 2D block
// of the renderer and allocates nothing once the arrays have grown.
#include <memory>
#include <string>
#include <vector>

#include "gfx/geometry.h"
#include "gfx/vertex.h"

class TTexture;
class TAnimatedTexture;
class TParticleCollection;

class TParticleRenderer {
 public:
  virtual ~TParticleRenderer() = default;
  // Draws the live particles of `pool` at `origin` with `alpha` multiplied
  // into each particle's alpha; `capacity` is the pool's record count.
  virtual void Draw(TVec2 origin, float alpha, const TParticleCollection& pool, int capacity) = 0;
  virtual void SetTexture(std::shared_ptr<TTexture> texture) = 0;
  // A named option with 1 to 4 values.
  virtual void SetOption(const std::string& name, const float* values, int count) = 0;
  virtual const float* GetDefaults() const = 0;
  virtual int GetDefaultCount() const = 0;
  // Script text that allocates the renderer's members.
  virtual const char* GetInitText() const = 0;
};

class T2dParticleRenderer : public TParticleRenderer {
 public:
  // Record offsets of the renderer's members.
  enum : int { kPosition = 0, kUp = 2, kScale = 4, kColor = 5, kFrame = 9, kMemberFloats = 10 };
  static constexpr int kQuadsPerCall = 16384;

  // Reads "brokenindexedverts": set, particles draw as plain triangle
  // lists (6 vertices each) instead of indexed quads.
  T2dParticleRenderer();
  ~T2dParticleRenderer() override;
  T2dParticleRenderer(const T2dParticleRenderer&) = delete;
  T2dParticleRenderer& operator=(const T2dParticleRenderer&) = delete;

  void Draw(TVec2 origin, float alpha, const TParticleCollection& pool, int capacity) override;
  // Keeps the texture; the frame size becomes its width and height. With
  // an animated texture and the setting "animatedparticles" on (read here),
  // each particle shows the frame (int)pFrame of the sheet.
  void SetTexture(std::shared_ptr<TTexture> texture) override;
  // Only "blendmode" is known: blend mode = (int) first value.
  void SetOption(const std::string& name, const float* values, int count) override;
  const float* GetDefaults() const override { return defaults_; }
  int GetDefaultCount() const override { return kMemberFloats; }
  const char* GetInitText() const override;

  int BlendMode() const { return blendMode_; }
  TVec2 FrameSize() const { return frameSize_; }
  const std::shared_ptr<TTexture>& Texture() const { return texture_; }
  bool BrokenIndexedDrawing() const { return brokenIndexed_; }
  bool DrawsFrames() const { return animated_ != nullptr; }

  // The shared arrays, as last filled (tests).
  static const std::vector<TVertex>& SharedVertices();
  static const std::vector<uint16_t>& SharedIndices();
  // Quads written by the last Draw (particles with non-finite corners are
  // skipped).
  int LastQuadCount() const { return lastQuads_; }

 private:
  int blendMode_ = 0;
  TVec2 frameSize_{1, 1};
  float defaults_[kMemberFloats] = {0, 0, 0, -1, 1, 1, 1, 1, 1, 0};
  std::shared_ptr<TTexture> texture_;
  TAnimatedTexture* animated_ = nullptr;  // texture_ as a sheet of frames
  bool brokenIndexed_ = false;
  int lastQuads_ = 0;
};
