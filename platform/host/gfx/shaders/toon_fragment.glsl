#version 330
// The toon program's fragment shader, whole (no variant defines).
in vec3 v_normal;
in vec3 v_direction1;
in vec3 v_direction2;
in vec2 v_uv;
uniform samplerCube u_cube;
uniform sampler2D u_ramp;
uniform sampler2D u_texture;
uniform vec4 u_pixelConstants[4];
out vec4 o_color;
void main() {
  vec3 normal = texture(u_cube, v_normal).rgb * 2.0 - 1.0;
  vec2 at = vec2(clamp(dot(v_direction1, normal), 0.0, 1.0),
                 clamp(dot(v_direction2, normal), 0.0, 1.0));
  vec4 ramp = texture(u_ramp, at);
  // As the fixed-function stage: texels sampled at their centres.
  vec4 texel = texture(u_texture, v_uv - (dFdx(v_uv) + dFdy(v_uv)) * (1.0 / 128.0));
  o_color = vec4(u_pixelConstants[3].rgb * u_pixelConstants[2].rgb * texel.rgb * ramp.rgb, 1.0);
}
