/*
 * Supplies the effect-test fixture's work: shipped assets are copied in before the engine starts,
 * engine time is moved by hand with one update pass per move, sprites and windows are drawn as a
 * frame would draw them, and an effect's script globals are read from the system's own Lua state.
 * Tests call Advance and the draw helpers in turn; an effect only counts as started once it has
 * been drawn.
 */
#include "tests/fx/fx_fixture.h"

#include <lua5.1/lua.h>

#include "core/lua/lua_binding.h"
#include "core/lua/script.h"
#include "core/particles/lua_particle_system.h"
#include "core/render/renderer.h"
#include "core/sprite/sprite.h"

namespace RE50 {

void FxTest::BeforeEngine() { CopyShippedAssets("fx"); }

void FxTest::CopyShippedAssets(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path from = fs::path(RE50_ASSETS_DIR) / folder;
  const fs::path to = AssetsFolder() / folder;
  fs::create_directories(to);
  // With overwrite_existing, copying twice, or onto files already written, replaces them instead
  // of failing.
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void FxTest::Advance(uint32_t ms) {
  timer_.Advance(ms);
  // The update is always given 0.016 s whatever ms is; the effects and window clocks follow the
  // manual timer that was just moved.
  Manager().Update(0.016f);
}

void FxTest::DrawSprite(TSprite& sprite) {
  TRenderer& renderer = TRenderer::Instance();
  ASSERT_TRUE(renderer.BeginDraw());
  {
    T2dDrawScope scope;
    sprite.Draw(TDrawSpec(), -1);
  }
  renderer.EndDraw(false);
}

void FxTest::DrawFrame() { EXPECT_TRUE(Manager().Draw()); }

double FxTest::ScriptNumber(TLuaParticleSystem& system, const char* name) {
  lua_State* L = system.GetScript()->GetState();
  TLuaStackTop top(L);
  system.PushGlobals(L);
  // The field is looked up in the table PushGlobals left on top; lua_tonumber gives 0 for a
  // missing or non-number field.
  lua_getfield(L, -1, name);
  return lua_tonumber(L, -1);
}

std::string FxTest::ScriptText(TLuaParticleSystem& system, const char* name) {
  lua_State* L = system.GetScript()->GetState();
  TLuaStackTop top(L);
  system.PushGlobals(L);
  lua_getfield(L, -1, name);
  return LuaToString(L, -1).CStr();
}

// Matches the text anywhere within any logged line, not the whole line.
bool FxTest::Logged(const std::string& part) const {
  for (const std::string& line : LogMessages()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

}  // namespace RE50
