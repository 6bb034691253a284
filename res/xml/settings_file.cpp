#include "res/xml/settings_file.h"

#include "app/settings.h"
#include "res/xml/xml_node.h"

int ReadSettingsFile(const std::string& name) {
  TXmlNode doc;
  if (!doc.ParseFile(name)) return 0;
  TXmlNode* settings = doc.FindChild("settings");
  if (!settings) return 0;
  int stored = 0;
  std::string key;
  TXmlNode* child = nullptr;
  settings->ResetChildren();
  while (settings->NextChild(key, child)) {
    // "<!-- ... -->" and "<?...?>" come back as content-free children named
    // by their first token; they are not settings.
    if (key.empty() || key[0] == '!' || key[0] == '?') continue;
    SetSetting(key, child->GetText());
    ++stored;
  }
  return stored;
}
