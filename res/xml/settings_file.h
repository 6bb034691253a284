#pragma once
// The settings file read at start-up.
#include <string>

// Reads an XML document whose top level holds an element "settings"; every
// child element of it is stored with SetSetting (element name = key, element
// text = value), in document order, so the file's values replace earlier
// defaults. Comments and declarations inside "settings" are skipped. A missing
// file or a missing "settings" element is not an error: nothing is stored.
// Returns the number of settings stored.
int ReadSettingsFile(const std::string& name = "::assets/settings.xml");
