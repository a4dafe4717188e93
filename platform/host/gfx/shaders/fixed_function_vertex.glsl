// The fixed-function programs' vertex shader. It is compiled after
// "#version 330" and the defines of its variant (CompileShader in
// gl_gfx_device.cpp): SHADE ("flat" or nothing), TEXTURE_SLOTS (1, 2 or 4)
// and LIT when the device lights the vertices.
//
// Direct3D 9 puts pixel centres on integer coordinates, GL half a pixel
// further on: every vertex moves by half a pixel (right and down) so that a
// quad from (0, 0) to (w, h) covers exactly w by h pixels and 1:1 sprites
// sample texel centres. Edges that land exactly on pixel centres
// (pre-transformed vertices on whole pixels, 2D vertices on half pixels
// through the engine's projection) belong to the pixels right of and below
// the edge in Direct3D (top-left rule), while GL with the origin at the top
// gives a row edge to the pixels above it, and leaves the rule itself to the
// rasteriser. So the move stops 1/128 pixel short in both directions (more
// than the rasteriser's sub-pixel step): no edge lies on a centre, and every
// tie falls as in Direct3D. The fragment shader takes that 1/128 pixel back
// out of the texture coordinates, so texels are still sampled at their
// centres.
//
// The GL viewport is wider than Direct3D's by a margin on every side, and
// u_guard maps clip space into it (scale in xy, the half-pixel move in zw):
// a software rasteriser clips exactly at the viewport's edge, and one
// clipped vertex sends its whole batch down a much slower path, while a
// quad drawn to the edge of the screen reaches 1/128 pixel past it through
// the 2D projection. The scissor test keeps drawing inside Direct3D's
// viewport, so the pixels are the same.
in vec4 a_position;
in vec4 a_color;
in vec2 a_uv;
uniform mat4 u_matrix;
uniform int u_transformed;
uniform vec4 u_viewport;
uniform vec4 u_guard;
SHADE out vec4 v_color;
out vec2 v_uv;
#if TEXTURE_SLOTS > 1
in int a_slot;
flat out int v_slot;
#endif
#ifdef LIT
// Direct3D 9's fixed-function lighting, in view space. The lights come in
// view space already: positions, directions normalised, and per light the
// attenuation factors with the range (w) and the spot cone's cosines of
// the half angles with the fall-off.
const int kLights = 8;
in vec3 a_normal;
uniform mat4 u_worldView;
uniform mat3 u_normalMatrix;
uniform vec4 u_globalAmbient;
uniform vec4 u_materialDiffuse;
uniform vec4 u_materialAmbient;
uniform vec4 u_materialSpecular;
uniform vec4 u_materialEmissive;
uniform float u_materialPower;
uniform int u_specularOn;
uniform int u_lightCount;
uniform int u_lightType[kLights];
uniform vec4 u_lightDiffuse[kLights];
uniform vec4 u_lightSpecular[kLights];
uniform vec4 u_lightAmbient[kLights];
uniform vec3 u_lightPosition[kLights];
uniform vec3 u_lightDirection[kLights];
uniform vec4 u_lightAttenuation[kLights];
uniform vec3 u_lightCone[kLights];
SHADE out vec4 v_specular;
void Light() {
  vec3 position = (u_worldView * vec4(a_position.xyz, 1.0)).xyz;
  // Direct3D leaves transformed normals as they are (no renormalising).
  vec3 normal = u_normalMatrix * a_normal;
  float distanceToEye = length(position);
  vec3 toEye = distanceToEye > 0.0 ? -position / distanceToEye : vec3(0.0);
  vec3 ambient = vec3(0.0);
  vec3 diffuse = vec3(0.0);
  vec3 specular = vec3(0.0);
  for (int i = 0; i < u_lightCount; ++i) {
    vec3 toLight;
    float factor = 1.0;
    if (u_lightType[i] == 3) {
      toLight = -u_lightDirection[i];
    } else {
      vec3 offset = u_lightPosition[i] - position;
      float d = length(offset);
      if (d > u_lightAttenuation[i].w) continue;
      toLight = d > 0.0 ? offset / d : vec3(0.0);
      float denominator = u_lightAttenuation[i].x + u_lightAttenuation[i].y * d +
                          u_lightAttenuation[i].z * d * d;
      factor = 1.0 / max(denominator, 1e-30);
      if (u_lightType[i] == 2) {
        float rho = dot(u_lightDirection[i], -toLight);
        vec3 cone = u_lightCone[i];
        if (rho <= cone.y) {
          factor = 0.0;
        } else if (rho <= cone.x) {
          factor *= pow((rho - cone.y) / (cone.x - cone.y), cone.z);
        }
      }
    }
    ambient += u_lightAmbient[i].rgb * factor;
    float nDotL = dot(normal, toLight);
    if (nDotL > 0.0) {
      diffuse += u_lightDiffuse[i].rgb * (nDotL * factor);
      if (u_specularOn != 0) {
        vec3 halfway = toLight + toEye;
        float size = length(halfway);
        float nDotH = size > 0.0 ? dot(normal, halfway / size) : 0.0;
        if (nDotH > 0.0) {
          specular += u_lightSpecular[i].rgb * (pow(nDotH, u_materialPower) * factor);
        }
      }
    }
  }
  vec3 lit = u_materialDiffuse.rgb * diffuse +
             u_materialAmbient.rgb * (u_globalAmbient.rgb + ambient) + u_materialEmissive.rgb;
  v_color = clamp(vec4(lit, u_materialDiffuse.a), 0.0, 1.0);
  v_specular = vec4(clamp(u_materialSpecular.rgb * specular, 0.0, 1.0), 0.0);
}
#endif
void main() {
  vec4 p;
  if (u_transformed != 0) {
    float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;
    vec2 ndc = vec2((a_position.x - u_viewport.x) * 2.0 / u_viewport.z - 1.0,
                    1.0 - (a_position.y - u_viewport.y) * 2.0 / u_viewport.w);
    p = vec4(ndc * w, a_position.z * w, w);
  } else {
    p = u_matrix * vec4(a_position.xyz, 1.0);
  }
  p.xy = p.xy * u_guard.xy + u_guard.zw * p.w;
  gl_Position = p;
#ifdef LIT
  Light();
#else
  v_color = a_color;
#endif
  v_uv = a_uv;
#if TEXTURE_SLOTS > 1
  v_slot = a_slot;
#endif
}
