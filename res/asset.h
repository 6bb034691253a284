#pragma once
// TAsset: the base of every loadable resource (texture, sound, script chunk,
// model). Assets are shared through std::shared_ptr and can hand out a new
// strong reference to themselves from a plain pointer.
//
// Each asset class has one class identifier, the address of a per-class
// static, and answers IsKindOf for its own identifier and its bases'. A
// derived class declares:
//   static TAssetClassId ClassId();
//   const char* GetClassName() const override { return "TTexture"; }
//   bool IsKindOf(TAssetClassId id) const override {
//     return id == ClassId() || TAsset::IsKindOf(id);
//   }
#include <memory>

using TAssetClassId = const void*;

class TAsset : public std::enable_shared_from_this<TAsset> {
 public:
  static TAssetClassId ClassId();

  virtual const char* GetClassName() const { return "TAsset"; }
  virtual bool IsKindOf(TAssetClassId id) const { return id == ClassId(); }
  virtual ~TAsset() = default;
  // Frees device-side resources (textures release their surface).
  virtual void ReleaseResources() {}
  // Recreates device-side resources.
  virtual void Restore() {}
};

// Downcast through IsKindOf; empty when `asset` is empty or of another class.
template <class T>
std::shared_ptr<T> AssetCast(const std::shared_ptr<TAsset>& asset) {
  if (!asset || !asset->IsKindOf(T::ClassId())) return nullptr;
  return std::static_pointer_cast<T>(asset);
}
