// The token and upgrade tables read from their data files.
#include <gtest/gtest.h>

#include <string>

#include "game/data/data_file.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "tests/game_data/game_data_fixture.h"

namespace RE50 {
namespace {

using TokenTableTest = GameDataTest;
using UpgradeTableTest = GameDataTest;

// Eleven elements for the token tests: index 10 repeats the name "red" with type "timebomb", and
// index 9 uses the tag "anything", so neither repeats nor the tag name stop an element from being
// loaded.
const std::string kTokens =
    "<tokens>"
    "<token name='red' type='component' component='chemical' sprite='tokens/red' poof='fx/red.lua'/>"
    "<token name='blue' type='component' component='monster' points=''/>"
    "<token name='free' type='blank' points='0'/>"
    "<token name='minus' type='blank' points=' -3x'/>"
    "<token name='huge' type='blank' points='99999999999'/>"
    "<token name='hammer' type='charge' component='coins' chargetype='hammer' chargepoints='25' points='7'/>"
    "<token name='cog' type='component' component='mechanical' chargetype='hammer' chargepoints='9'/>"
    "<token name='shout' type='Charge' chargetype='hammer'/>"
    "<token name='odd' type='component' component='gold'/>"
    "<anything name='tagless' type='brick'/>"
    "<token name='red' type='timebomb'/>"
    "</tokens>";

TEST_F(TokenTableTest, FieldsOfEachKindAsTheFileGivesThem) {
  WriteAsset("data/tokens.xml", kTokens);
  const TTokenTable* table = TTokenTable::Load("data/tokens.xml");
  ASSERT_NE(table, nullptr);
  // Eleven entries, one per child element: the repeated "red" is kept as its own entry rather than
  // merged.
  ASSERT_EQ(table->Size(), 11);
  struct Case {
    int32_t index;
    const char* name;
    int32_t type;
    int32_t component;
    const char* chargetype;
    int32_t chargepoints;
    int32_t points;
  };
  // The rules these rows trace: points defaults to 1 when missing or empty, and keeps a leading
  // signed number ("-3x" gives -3). Component is -1 unless the type is component and the name is
  // known. Chargetype and chargepoints survive only on a charge, so "cog" drops its hammer and 9
  // and reads "" and 0.
  const Case cases[] = {
      {0, "red", kTokenComponent, 0, "", 0, 1},         // points missing
      {1, "blue", kTokenComponent, 1, "", 0, 1},        // points empty
      {2, "free", kTokenBlank, -1, "", 0, 0},           // points "0"
      {3, "minus", kTokenBlank, -1, "", 0, -3},         // leading number with its sign
      {4, "huge", kTokenBlank, -1, "", 0, INT32_MAX},   // clamped to 32 bits
      {5, "hammer", kTokenCharge, -1, "hammer", 25, 7}, // a charge keeps no component
      {6, "cog", kTokenComponent, 2, "", 0, 1},         // a component keeps no charge
      {7, "shout", -1, -1, "", 0, 1},                   // type names are case-sensitive
      {8, "odd", kTokenComponent, -1, "", 0, 1},        // unknown component
      {9, "tagless", kTokenBrick, -1, "", 0, 1},        // any tag counts
  };
  // Indices 0 to 9 are checked here; index 10, the second "red", is only reached through IndexOf
  // below.
  for (const Case& c : cases) {
    const TTokenDefinition* token = table->At(c.index);
    ASSERT_NE(token, nullptr) << c.index;
    EXPECT_EQ(token->name, TString(c.name)) << c.index;
    EXPECT_EQ(token->type, c.type) << c.name;
    EXPECT_EQ(token->component, c.component) << c.name;
    EXPECT_EQ(token->chargetype, TString(c.chargetype)) << c.name;
    EXPECT_EQ(token->chargepoints, c.chargepoints) << c.name;
    EXPECT_EQ(token->points, c.points) << c.name;
  }
  // Sprite and poof paths are kept exactly as written.
  EXPECT_EQ(table->At(0)->sprite, TString("tokens/red"));
  EXPECT_EQ(table->At(0)->poof, TString("fx/red.lua"));
}

// At and IndexOf must return null or -1 instead of failing for any index or name not in the table.
TEST_F(TokenTableTest, LookupsAnswerNothingOutsideTheList) {
  WriteAsset("data/tokens.xml", kTokens);
  const TTokenTable* table = TTokenTable::Load("data/tokens.xml");
  // Kind indices reach At from scripts ("score-part") and saved boards.
  EXPECT_EQ(table->At(-1), nullptr);
  // With 11 entries the last valid index is 10, so 11 is the first one past the end.
  EXPECT_EQ(table->At(11), nullptr);
  EXPECT_EQ(table->At(INT32_MAX), nullptr);
  // Index 10 is also named "red", so IndexOf returns the first match; the next line shows the
  // match is case-sensitive.
  EXPECT_EQ(table->IndexOf("red"), 0);  // the first of a repeated name
  EXPECT_EQ(table->IndexOf("Red"), -1);
  EXPECT_EQ(table->IndexOf("nothing"), -1);
}

// Each name's code is its position in the type list or the component list; the match is exact, so
// a changed case or a trailing space gives -1.
TEST_F(TokenTableTest, NameTablesGiveCodesByPosition) {
  struct Case {
    const char* name;
    int32_t type;
    int32_t component;
  };
  const Case cases[] = {{"hole", 0, -1},      {"blank", 1, -1},     {"component", 2, -1}, {"charge", 3, -1},
                        {"wildcard", 4, -1},  {"brick", 5, -1},     {"timebomb", 6, -1},  {"chemical", -1, 0},
                        {"monster", -1, 1},   {"mechanical", -1, 2}, {"coins", -1, 3},     {"", -1, -1},
                        {"Timebomb", -1, -1}, {"coins ", -1, -1}};
  // Each name is checked against both lists, so a name that belongs to one list must give -1 from
  // the other.
  for (const Case& c : cases) {
    EXPECT_EQ(TTokenTable::ParseType(c.name), c.type) << c.name;
    EXPECT_EQ(TTokenTable::ParseComponent(c.name), c.component) << c.name;
  }
}

// The compressed form must give the same 11 entries. A second Load returns the first table and
// ignores its new path, so the table is built only once until DestroyTokenTable.
TEST_F(TokenTableTest, CompressedTwinReadsTheSameAndLoadRunsOnce) {
  WriteAsset("data/tokens.xml", BuildCompressedXml(kTokens));
  const TTokenTable* table = TTokenTable::Load("data/tokens.xml");
  ASSERT_EQ(table->Size(), 11);
  EXPECT_EQ(table->At(5)->chargetype, TString("hammer"));
  WriteAsset("data/other.xml", "<tokens><token name='x'/></tokens>");
  EXPECT_EQ(TTokenTable::Load("data/other.xml"), table);
  EXPECT_EQ(GetTokenTable()->Size(), 11);
}

TEST_F(TokenTableTest, UnreadableFilesLeaveTheTableEmptyWithALogLine) {
  struct Case {
    const char* what;
    const char* file;  // null: no file at all
    const char* logged;
  };
  const Case cases[] = {
      {"missing", nullptr, "ERROR: game data data/tokens.xml could not be read"},
      {"broken", "<tokens><token name='a'></tokens>", "ERROR: game data data/tokens.xml could not be read"},
      {"other root", "<tokenz><token name='a'/></tokenz>", "ERROR: game data data/tokens.xml has no <tokens> element"},
  };
  for (const Case& c : cases) {
    // The "missing" case relies on running first, before any tokens.xml has been written.
    if (c.file != nullptr) {
      WriteAsset("data/tokens.xml", c.file);
    }
    // A failed load still returns a table, empty, so callers can use Size without a null check.
    EXPECT_EQ(TTokenTable::Load("data/tokens.xml")->Size(), 0) << c.what;
    EXPECT_NE(LogText().find(c.logged), std::string::npos) << c.what << "\n" << LogText();
    // Loading runs once, so the table has to be destroyed before the next case can read its own
    // file.
    DestroyTokenTable();
  }
}

TEST_F(UpgradeTableTest, DefaultsRepeatsAndSkippedEntries) {
  WriteAsset("data/upgradedata.xml",
             "<upgrades>"
             "<upgrade id='hammer' name='HAMMER' description='HAMMER_DESC' use='HAMMER_USE' invbaricon='inv/h'"
             " cursor='cursor/hammer' cursorx='4' cursory='-2' chargetype='mallet' var1='2.5' blockbuster='1'"
             " nonrelax='7'/>"
             "<upgrade id='clock'/>"
             "<upgrade name='no id'/>"
             "<upgrade id='' name='empty id'/>"
             "<thing id='bomb' var1='1e1' cursor='' cursorx='' blockbuster='0'/>"
             "<upgrade id='clock' var1='3'/>"
             "</upgrades>");
  const TUpgradeTable* table = TUpgradeTable::Load("data/upgradedata.xml");
  // Three entries: the entry with no id and the one with an empty id are skipped, and the second
  // "clock" takes the first one's place.
  ASSERT_EQ(table->All().size(), 3u);

  const TUpgradeDefinition* hammer = table->Find("hammer");
  ASSERT_NE(hammer, nullptr);
  EXPECT_EQ(hammer->name, TString("HAMMER"));
  EXPECT_EQ(hammer->description, TString("HAMMER_DESC"));
  EXPECT_EQ(hammer->use, TString("HAMMER_USE"));
  EXPECT_EQ(hammer->invbaricon, TString("inv/h"));
  EXPECT_EQ(hammer->cursor, TString("cursor/hammer"));
  EXPECT_EQ(hammer->cursorX, 4);
  // Cursor offsets are whole numbers and may be negative.
  EXPECT_EQ(hammer->cursorY, -2);
  EXPECT_EQ(hammer->chargetype, TString("mallet"));
  EXPECT_FLOAT_EQ(hammer->var1, 2.5f);
  EXPECT_TRUE(hammer->blockbuster);
  // nonrelax='7' reads as true, the same as blockbuster='1'.
  EXPECT_TRUE(hammer->nonrelax);

  // The later "clock" replaced the earlier one; defaults where nothing is
  // given.
  const TUpgradeDefinition* clock = table->Find("clock");
  ASSERT_NE(clock, nullptr);
  EXPECT_FLOAT_EQ(clock->var1, 3.0f);
  // Without cursor attributes the default cursor and offsets 1,1 apply, and chargetype falls back
  // to the id "clock".
  EXPECT_EQ(clock->cursor, TString("cursor/animatedcustomcursor"));
  EXPECT_EQ(clock->cursorX, 1);
  EXPECT_EQ(clock->cursorY, 1);
  EXPECT_EQ(clock->chargetype, TString("clock"));
  EXPECT_FALSE(clock->blockbuster);
  EXPECT_FALSE(clock->nonrelax);

  const TUpgradeDefinition* bomb = table->Find("bomb");  // any tag counts
  ASSERT_NE(bomb, nullptr);
  // '1e1' gives 10 through exponent notation, and the empty cursor and cursorx fall back to the
  // same defaults as missing ones.
  EXPECT_FLOAT_EQ(bomb->var1, 10.0f);
  EXPECT_EQ(bomb->cursor, TString("cursor/animatedcustomcursor"));
  EXPECT_EQ(bomb->cursorX, 1);
  // Lookups go by id only, so an entry's name finds nothing.
  EXPECT_EQ(table->Find("no id"), nullptr);
  EXPECT_EQ(table->Find(""), nullptr);
}

TEST_F(UpgradeTableTest, Var1IsALeadingNumberAndNeverNonFinite) {
  struct Case {
    const char* text;
    float value;
    bool number;
  };
  // Leading spaces, a sign or a leading dot are accepted and any trailing text is ignored;
  // infinities, NaN and values outside float range such as "1e39" are rejected and give 0.
  const Case cases[] = {
      {"1.5", 1.5f, true},  {" 0.25s", 0.25f, true}, {"+3", 3.0f, true}, {"-2e-1", -0.2f, true},
      {".5", 0.5f, true},   {"abc", 0.0f, false},    {"", 0.0f, false}, {"inf", 0.0f, false},
      {"nan", 0.0f, false}, {"1e999", 0.0f, false},  {"1e39", 0.0f, false},
  };
  for (const Case& c : cases) {
    // Starting at -1 shows that the output is written even on failure, where it becomes 0.
    float value = -1.0f;
    EXPECT_EQ(ParseDataFloat(c.text, value), c.number) << c.text;
    EXPECT_FLOAT_EQ(value, c.value) << c.text;
    // The single-argument form gives the same value without the success flag.
    EXPECT_FLOAT_EQ(ParseDataFloat(c.text), c.value) << c.text;
  }
  float value = -1.0f;
  // A null text is a failure, and the output is still set to 0.
  EXPECT_FALSE(ParseDataFloat(nullptr, value));
  EXPECT_EQ(value, 0.0f);
}

}  // namespace
}  // namespace RE50
