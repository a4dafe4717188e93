// The fixed-function programs' fragment shader. It is compiled after
// "#version 330" and the defines of its variant (CompileShader in
// gl_gfx_device.cpp): SHADE ("flat" or nothing), TEXTURED, ALPHA_TEST, LIT,
// TEXTURE_SLOTS (1, 2 or 4), SELECT_UNIT (see below), and for a program built
// for one state of the stage FIXED_STAGE with COLOR_OP to ALPHA_FUNC as
// numbers.
//
// Stage 0 of the fixed-function combiner (select or modulate of diffuse,
// texture and texture factor), then the alpha test against the reference
// byte. Without a texture the texture argument stands for the diffuse
// colour when selected and for white when modulated, so the stage passes
// the diffuse colour on while the texture factor still counts.
SHADE in vec4 v_color;
#ifdef LIT
SHADE in vec4 v_specular;
#endif
in vec2 v_uv;
uniform sampler2D u_texture;
// A batch of several textures: each vertex names the unit of its own, and
// u_units holds units 0 to TEXTURE_SLOTS - 1.
#if TEXTURE_SLOTS > 1
flat in int v_slot;
uniform sampler2D u_units[TEXTURE_SLOTS];
#endif
// A program built for one state of the stage has its choices as constants
// (FIXED_STAGE): the combiner's branches fold away instead of running for
// every pixel, which a software rasteriser pays for in full.
#ifndef FIXED_STAGE
uniform int u_colorOp;
uniform int u_colorArg1;
uniform int u_colorArg2;
uniform int u_alphaOp;
uniform int u_alphaArg1;
uniform int u_alphaArg2;
uniform int u_alphaFunc;
#define COLOR_OP u_colorOp
#define COLOR_ARG1 u_colorArg1
#define COLOR_ARG2 u_colorArg2
#define ALPHA_OP u_alphaOp
#define ALPHA_ARG1 u_alphaArg1
#define ALPHA_ARG2 u_alphaArg2
#define ALPHA_FUNC u_alphaFunc
#endif
uniform vec4 u_textureFactor;
uniform float u_alphaRef;
out vec4 o_color;
vec4 Arg(int which, vec4 texel, bool modulating) {
#ifdef TEXTURED
  if (which == 2) return texel;
#else
  if (which == 2) return modulating ? vec4(1.0) : v_color;
#endif
  if (which == 3) return u_textureFactor;
  return v_color;
}
vec4 Combine(int op, int arg1, int arg2, vec4 texel) {
  if (op == 2) return Arg(arg1, texel, false);
  if (op == 3) return Arg(arg2, texel, false);
  if (op == 4) return Arg(arg1, texel, true) * Arg(arg2, texel, true);
  return v_color;
}
bool Passes(float value) {
  if (ALPHA_FUNC == 1) return false;
  if (ALPHA_FUNC == 2) return value < u_alphaRef;
  if (ALPHA_FUNC == 3) return value == u_alphaRef;
  if (ALPHA_FUNC == 4) return value <= u_alphaRef;
  if (ALPHA_FUNC == 5) return value > u_alphaRef;
  if (ALPHA_FUNC == 6) return value != u_alphaRef;
  if (ALPHA_FUNC == 7) return value >= u_alphaRef;
  return true;
}
void main() {
#ifdef TEXTURED
  // Rows grow downward in window space here: dFdy is the change per row.
  vec2 uv = v_uv - (dFdx(v_uv) + dFdy(v_uv)) * (1.0 / 128.0);
#if TEXTURE_SLOTS > 1 && defined(SELECT_UNIT)
  // The unit is indexed by the vertex's own (GL_ARB_gpu_shader5): the index
  // must be the same for every pixel of one call of this shader, which holds
  // only where the driver shades one primitive per call (Mesa's llvmpipe;
  // the device knows where). One texture is sampled instead of all of them.
  // A unit beyond the program's reads unit 0, as below.
  vec4 texel = texture(u_units[v_slot < TEXTURE_SLOTS ? v_slot : 0], uv);
#elif TEXTURE_SLOTS > 1
  // Every unit is sampled outside the choice (sampling needs the
  // neighbouring pixels, which may have chosen another), then one is kept.
  vec4 texel = texture(u_units[0], uv);
  vec4 texel1 = texture(u_units[1], uv);
  texel = v_slot == 1 ? texel1 : texel;
#if TEXTURE_SLOTS > 2
  vec4 texel2 = texture(u_units[2], uv);
  vec4 texel3 = texture(u_units[3], uv);
  texel = v_slot == 2 ? texel2 : v_slot == 3 ? texel3 : texel;
#endif
#else
  vec4 texel = texture(u_texture, uv);
#endif
#else
  vec4 texel = vec4(1.0);
#endif
  vec4 color;
  color.rgb = Combine(COLOR_OP, COLOR_ARG1, COLOR_ARG2, texel).rgb;
  color.a = Combine(ALPHA_OP, ALPHA_ARG1, ALPHA_ARG2, texel).a;
#ifdef LIT
  // The specular colour is added after the texture stage.
  color.rgb += v_specular.rgb;
#endif
#ifdef ALPHA_TEST
  if (!Passes(floor(clamp(color.a, 0.0, 1.0) * 255.0 + 0.5))) discard;
#endif
  o_color = color;
}
