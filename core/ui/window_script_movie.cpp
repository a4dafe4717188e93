// The window script's movie functions.
#include "core/ui/window_script.h"

namespace RE50 {

void TWindowScript::RegisterMovieFunctions() {}

void TWindowScript::StopMovie() {}

void TWindowScript::StopMovieKeepStack() {}

}  // namespace RE50
