/*
 * Refuses PVR images on this device family: it logs both file names and reports failure.
 */
#include "core/render/texture_data.h"

#include "core/log/log.h"

namespace RE50 {

bool TTextureData::LoadPvr(const TString& file, const TString& mask) {
  LogWrite(TString::Format(
      "PVR textures can not be loaded on devices other than iPhone. Color = %s\tAlpha = %s",
      file.CStr(), mask.CStr()));
  return false;
}

}  // namespace RE50
