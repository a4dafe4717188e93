// The window script's movie: at most one Flash movie at a time, driven only
// from the main Lua state (the library's StartMovie and IsMoviePlaying reach
// it through gDeferredCommand).
#include <lua5.1/lua.h>

#include "core/lua/lua_binding.h"
#include "core/ui/flash_host.h"
#include "core/ui/window_script.h"

namespace RE50 {

bool TWindowScript::StartMovie(const TString& file, bool translate, bool allowInput) {
  if (file.IsEmpty()) {
    return false;
  }
  // A movie already up is stopped first: replacing the pointer alone would
  // leave its windows behind.
  StopMovie();
  movie = std::make_unique<TFlashHost>(file);
  if (!movie->Start(false, translate, allowInput)) {
    movie.reset();
    return false;
  }
  return true;
}

bool TWindowScript::IsMoviePlaying() {
  return movie != nullptr && movie->IsPlaying();
}

bool TWindowScript::IsMovieReady() {
  return movie != nullptr;
}

void TWindowScript::StopMovie() {
  if (movie != nullptr) {
    movie->Stop();
    movie.reset();
  }
}

void TWindowScript::StopMovieKeepStack() {
  if (state == nullptr) {
    StopMovie();
    return;
  }
  TLuaStackTop keep(state);
  StopMovie();
}

TString TWindowScript::GetMovieVariable(const TString& name, const TString& fallback) {
  return IsMoviePlaying() ? movie->GetVariable(name, fallback) : fallback;
}

bool TWindowScript::SetMovieVariable(const TString& name, const TString& value) {
  if (!IsMoviePlaying()) {
    return false;
  }
  movie->SetVariable(name, value);
  return true;
}

void TWindowScript::RegisterMovieFunctions() {
  lua_State* L = state;
  BindLuaMember(L, "_StartMovie", this, &TWindowScript::StartMovie);
  BindLuaMember(L, "_IsMoviePlaying", this, &TWindowScript::IsMoviePlaying);
  BindLuaMember(L, "IsMovieReady", this, &TWindowScript::IsMovieReady);
  BindLuaMember(L, "StopMovie", this, &TWindowScript::StopMovie);
  BindLuaMember(L, "GetMovieVariable", this, &TWindowScript::GetMovieVariable);
  BindLuaMember(L, "SetMovieVariable", this, &TWindowScript::SetMovieVariable);
}

}  // namespace RE50
