#pragma once
#include <memory>

namespace RE50 {

class TTexture;

// The built-in pointer image ("__systemcursor__.png": the program's own
// arrow, or a file of that name among the assets) as a texture with its
// alpha, for the platform's SetCursor without a texture. Null, with a log
// line, when the image cannot be read.
std::shared_ptr<TTexture> LoadSystemCursorTexture();

}  // namespace RE50
