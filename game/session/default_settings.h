#pragma once

// The settings the game writes at start-up, after "::assets/settings.xml"
// was read and before the engine starts; they replace the file's values of
// the same keys.
void SetDefaultSettings();

// The game's cipher key ("encryptionkey"), of the preferences store and the
// hiscore file. It is the game's own, never the settings file's or the
// command line's: the cheat-code check reads it too. Every build that must
// read a player's existing data keeps the same twelve letters; it only hides
// the data.
inline constexpr const char* kGameEncryptionKey = "QuillVexmoor";
