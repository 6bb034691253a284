/*
 * Listeners live in a function-local static list in the order they were added, each with an id
 * from a counter starting at 1. Removal erases the first match and ignores unknown ids.
 */
#include "gfx/device_restore.h"

#include <utility>
#include <vector>

namespace {

struct Listener {
  int id;
  std::function<void()> call;
};

std::vector<Listener>& Listeners() {
  static std::vector<Listener> list;
  return list;
}
int gNextId = 1;

}  // namespace

int AddDeviceRestoreListener(std::function<void()> listener) {
  int id = gNextId++;
  Listeners().push_back({id, std::move(listener)});
  return id;
}

void RemoveDeviceRestoreListener(int id) {
  auto& list = Listeners();
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->id == id) {
      list.erase(it);
      return;
    }
}

void NotifyDeviceRestored() {
  // A listener may add or remove listeners: call a copy of the list.
  std::vector<Listener> copy = Listeners();
  for (const Listener& l : copy) l.call();
}
