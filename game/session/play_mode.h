#pragma once

struct TPlanDefinition;

// The map's relax game: a level outside the plans, made current by the map
// as this plan and level.
inline constexpr const char* kRelaxPlan = "relax";
inline constexpr const char* kRelaxLevel = "relax01";

// Whether the level being played is played relaxed (no clock, no lives
// shown or taken, no upgrade barred from relaxed play): the player chose
// relaxed mode, or the level is the map's relax game, which is relaxed
// whatever mode the player keeps for the plans. The player's own mode is
// left as it is.
bool PlaysRelaxed();

// The plan being played: the session's current plan as the plan table holds
// it; null for the relax game, which no plan holds, and while there is no
// session or table. The level screen and the plan screen both read the
// player's score and components from it.
TPlanDefinition* CurrentPlan();
