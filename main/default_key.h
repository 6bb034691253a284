#pragma once
// The game's default key for the preference and hiscore stores. GamePreInit
// stores it as the "encryptionkey" setting, which the settings file or
// "options=encryptionkey=..." may replace; lkprefs takes it as its default
// --key.
inline constexpr char kDefaultEncryptionKey[] = "Hq7vLr2mXc9P";
