#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/particles/particle_collection.h"
#include "core/particles/particle_function.h"

struct lua_State;

namespace RE50 {

class TParticleRenderer;
class TScript;
class TScriptCode;
class TTexture;

// A particle effect whose behaviour is a Lua script. The script allocates
// members (named float fields of every record), states how each is set when
// a particle is born and how it changes every update, and spawns particles;
// its expressions are compiled into node programs (the init and anim
// streams) that run over the records without entering Lua.
//
// Each system has its own Lua globals. With the setting "lpsonescript" the
// systems share one Lua state to save memory, but each still runs its script,
// the script library and its host functions in a global table of its own
// (falling back to the state's globals for the standard libraries), so
// systems never act on each other.
class TLuaParticleSystem {
 public:
  // With no renderer the system makes a 2D renderer of its own; a given one
  // stays the caller's.
  explicit TLuaParticleSystem(TParticleRenderer* renderer = nullptr);
  virtual ~TLuaParticleSystem();
  TLuaParticleSystem(const TLuaParticleSystem&) = delete;
  TLuaParticleSystem& operator=(const TLuaParticleSystem&) = delete;

  // Loads and runs an effect script file (searched as folder + "?;fx/?").
  // The name is always a file name, never Lua text; false when there is no
  // such file or it does not compile.
  virtual bool Load(const TString& name);
  // Runs the script's Update with the elapsed seconds, then the anim stream.
  virtual void Update(uint32_t milliseconds);

  // (Re)builds the script state: empties the streams and the members, makes
  // the Lua globals and runs the script library and the renderer's
  // allocation script.
  void Register();
  // Makes an engine node a member the script reads under the global name;
  // the node stays the caller's and must outlive the system's use of it.
  // Answers the member's (negative) base.
  int32_t PushParticleMember(const TString& name, TParticleFunction* node);
  void RunAnimStream(uint32_t milliseconds);
  void Draw(const TVec3& offset);
  bool IsDone() const { return done; }
  int32_t GetParticleCount() const { return collection.Count(); }

  // Runs Lua text in the system's own globals (the owner's way to talk to
  // its effect, as with "gActive = false").
  void RunLuaText(const TString& text);
  TScript* GetScript() const { return script; }
  // Pushes the system's global table on the script's state.
  void PushGlobals(lua_State* L) const;
  TParticleRenderer* GetRenderer() const { return renderer; }
  const TParticleCollection& GetCollection() const { return collection; }
  const TParticleProgram& GetInitStream() const { return initStream; }
  const TParticleProgram& GetAnimStream() const { return animStream; }
  const TParticleProgram& GetCompileStream() const { return compileStream; }
  int32_t GetFloatsPerParticle() const { return floatsPerParticle; }
  void SetDrawAlpha(float alpha) { drawAlpha = alpha; }

  // Spawning: the script's CreateParticles. Fractions carry over.
  void CreateParticles(float n);

 private:
  friend class TLuaParticleHost;
  friend class TLuaParticleSystemAccess;

  void ReleaseScriptState();
  // Loads text or a compiled chunk, gives it the system's globals and runs
  // it; false (with a log line) on failure.
  bool RunChunk(const char* bytes, size_t length, const char* chunkName);
  // Gives the chunk just loaded (or the load's error) on top of the stack
  // the system's globals and runs it, as RunChunk.
  bool RunLoaded(int loadStatus);
  // Sizes the record buffer for capacity records of the current width.
  bool SetNumParticles(int32_t capacity);
  void AppendStep(std::shared_ptr<TParticleFunction> node, const uint8_t* widths, int32_t count);
  std::shared_ptr<TTexture> FindTexture(const TString& name) const;

  bool ownsRenderer = false;
  TParticleRenderer* renderer = nullptr;
  TParticleCollection collection;
  TScript* script = nullptr;
  bool sharedState = false;
  // The system's global table in the registry, and the box through which
  // the host functions reach this system (cleared when it goes, so a host
  // function kept by a script answers an error instead).
  int globalsRef = -2;  // LUA_NOREF
  TLuaParticleSystem** hostBox = nullptr;
  std::shared_ptr<TScriptCode> scriptCode;
  TString folder;
  std::vector<float> records;
  int32_t floatsPerParticle = 0;
  std::vector<uint8_t> memberWidths;
  std::vector<TParticleFunction*> externals;
  uint8_t widthPool[1024] = {};
  uint8_t widthCursor = 0;
  TParticleProgram initStream;
  TParticleProgram animStream;
  TParticleProgram compileStream;
  float drawAlpha = 1.0f;
  bool done = false;
  float pending = 0.0f;
};

int32_t GetParticleCount(const TLuaParticleSystem* system);

}  // namespace RE50
