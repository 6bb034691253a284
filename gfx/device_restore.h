#pragma once
// Device restore notices. After a lost display device the display rebuilds
// every asset from its file; pictures that were drawn rather than loaded
// (rendered text, images a scene assembled) are only known to their owners.
// Those owners listen here and are told, after the assets came back, to
// make their pictures again. Main thread only.
#include <functional>

// Returns an id for RemoveDeviceRestoreListener.
int AddDeviceRestoreListener(std::function<void()> listener);
void RemoveDeviceRestoreListener(int id);
// Tells every listener, in the order they were added.
void NotifyDeviceRestored();
