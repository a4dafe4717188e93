#pragma once

namespace RE50 {

// Fills the settings store from "::assets/settings.xml" (plain or "ZXML"):
// every child element of the root becomes a setting, its value the text of
// its first child when that is text, else "". Gives the calling thread its
// thread index first, so the main thread is 0. Expects the working folder to
// be the program's already (the platform's FixCurrentDirectory runs first).
// A missing or malformed file leaves the store as it was; false then.
bool LoadSettingsXml();

}  // namespace RE50
