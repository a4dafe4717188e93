#pragma once

// The settings the game writes at start-up, after "::assets/settings.xml"
// was read and before the engine starts; they replace the file's values of
// the same keys, except the cipher key, which the file gives.
void SetDefaultSettings();

// The key "encryptionkey" gets when the settings file gave none, so that a
// player's stored data can still be read. It only hides the data.
extern const char* const kFallbackEncryptionKey;
