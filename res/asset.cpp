/*
 * Gives TAsset a unique class identifier: the address of a function-local static.
 */
#include "res/asset.h"

TAssetClassId TAsset::ClassId() {
  static const char id = 0;
  return &id;
}
