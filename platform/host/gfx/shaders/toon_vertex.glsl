#version 330
// The toon program's vertex shader, whole (no variant defines): what the
// engine's toon shaders compute (see kProgramToon in gfx_device.h), with the
// constants as uniform arrays.
in vec4 a_position;
in vec3 a_normal;
in vec2 a_uv;
uniform vec4 u_vertexConstants[9];
uniform vec4 u_guard;
out vec3 v_normal;
out vec3 v_direction1;
out vec3 v_direction2;
out vec2 v_uv;
void main() {
  vec4 p = vec4(a_position.xyz, 1.0);
  vec4 clip = vec4(dot(p, u_vertexConstants[0]), dot(p, u_vertexConstants[1]),
                   dot(p, u_vertexConstants[2]), dot(p, u_vertexConstants[3]));
  clip.xy = clip.xy * u_guard.xy + u_guard.zw * clip.w;
  gl_Position = clip;
  vec3 normal = vec3(dot(a_normal, u_vertexConstants[4].xyz), dot(a_normal, u_vertexConstants[5].xyz),
                     dot(a_normal, u_vertexConstants[6].xyz));
  float size = length(normal);
  v_normal = size > 0.0 ? normal / size : normal;
  v_direction1 = u_vertexConstants[7].xyz;
  v_direction2 = u_vertexConstants[8].xyz;
  v_uv = a_uv;
}
