/*
 * Defaulted out of line so the unique_ptr members are destroyed where the window, instance-lock
 * and replay types are complete.
 */
#include "app/platform_data.h"

#include "app/replay.h"
#include "platform/native_window.h"
#include "platform/single_instance.h"

TPlatformData::TPlatformData() = default;
TPlatformData::~TPlatformData() = default;
