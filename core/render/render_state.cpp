/*
 * Holds the equality test for lights and the reset that returns a render-state record to its unset
 * markers.
 */
#include "core/render/render_state.h"

namespace RE50 {

// Colours compare through Equals; every other field must match exactly, floats included.
bool TLightState::operator==(const TLightState& o) const {
  return type == o.type && diffuse.Equals(o.diffuse) && specular.Equals(o.specular) &&
         ambient.Equals(o.ambient) && position == o.position && direction == o.direction &&
         range == o.range && attenuation0 == o.attenuation0 && attenuation1 == o.attenuation1 &&
         attenuation2 == o.attenuation2 && theta == o.theta && phi == o.phi &&
         enabled == o.enabled;
}

void TRenderState::Reset() {
  for (int32_t& slot : slots) {
    slot = -1;
  }
  // Resetting drops this record's references to all three textures.
  texture.reset();
  deviceTexture.reset();
  secondTexture.reset();
  depthWrite = depthTest = colorWrite = alphaWrite = 2;
  alphaRef = -1;
  lights.clear();
  stages.clear();
  // Marker values that differ from every real colour and material.
  ambient = TColor(0.0f, 0.0f, 0.0f, -1.0f);
  material = TMaterial();
  material.ambient.a = -100.0f;
}

}  // namespace RE50
