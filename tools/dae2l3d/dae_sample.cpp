/*
 * Builds the two sample COLLADA texts as strings: the box is one fixed text, while the rig is
 * computed from a TSampleRigShape. SampleRigDae first fills vectors of positions, normals, texture
 * coordinates, skin weights, triangle indices, inverse bind matrices and animation keys. It then
 * passes them through the formatting helpers into a raw-string template that starts with kHead.
 * Each id given to FloatSource or NameSource must match a "#id" reference in the template, and
 * RigJoint names must match both the skin's joint list and the node sids from RigNodes.
 */
#include "tools/dae2l3d/dae_sample.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace RE50 {

namespace {

// The start both samples share: a file in metres with y up.
constexpr const char* kHead = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset>
    <unit name="meter" meter="1"/>
    <up_axis>Y_UP</up_axis>
  </asset>
)";

// Six significant digits, so 2.0 / 3 prints as "0.666667" and 1 as "1"; only an exact zero is
// normalised, so a tiny nonzero leftover still prints in exponent form.
std::string Number(double value) {
  // A negative zero compares equal to 0.0, so this replaces it with positive zero, as for the -s
  // element of TurnAboutZ(0, ...).
  if (value == 0.0) value = 0.0;  // no "-0" in the file
  // Room for any %.6g result: a sign, six digits, a point and an exponent.
  char text[32];
  std::snprintf(text, sizeof(text), "%.6g", value);
  return text;
}

// Values are separated by spaces, with a new line before every sixteenth, so each 4x4 matrix sits
// on its own line; 20 values give 16 on the first line and 4 on the second, and empty input gives
// an empty string.
std::string Join(const std::vector<double>& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += (i % 16 == 0) ? "\n" : " ";
    text += Number(values[i]);
  }
  return text;
}

// A "source" of floats whose accessor names one float parameter per letter
// of params ("XYZ"), or with params empty one float4x4 per 16 values.
std::string FloatSource(const std::string& id, const std::vector<double>& values, const std::string& params) {
  // Floats per accessor element: 3 for "XYZ", 2 for "ST", 16 for a matrix.
  const size_t stride = params.empty() ? 16 : params.size();
  // The float_array count is every float and the accessor count is whole elements: 24 position
  // floats with "XYZ" give 24 and 8, and integer division drops any leftover.
  std::string text = "        <source id=\"" + id + "\">\n          <float_array id=\"" + id + "-array\" count=\"" +
                     std::to_string(values.size()) + "\">" + Join(values) + "</float_array>\n" +
                     "          <technique_common>\n            <accessor source=\"#" + id + "-array\" count=\"" +
                     std::to_string(values.size() / stride) + "\" stride=\"" + std::to_string(stride) + "\">\n";
  if (params.empty()) {
    text += "              <param name=\"TRANSFORM\" type=\"float4x4\"/>\n";
  } else {
    // One param per character, in order, each named by that single letter.
    for (char param : params) text += "              <param name=\"" + std::string(1, param) + "\" type=\"float\"/>\n";
  }
  return text + "            </accessor>\n          </technique_common>\n        </source>\n";
}

// Names are joined by single spaces, so each name must contain no whitespace to stay one entry.
std::string NameSource(const std::string& id, const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : " ") + name;
  return "        <source id=\"" + id + "\">\n          <Name_array id=\"" + id + "-array\" count=\"" +
         std::to_string(names.size()) + "\">" + list + "</Name_array>\n          <technique_common>\n" +
         "            <accessor source=\"#" + id + "-array\" count=\"" + std::to_string(names.size()) +
         "\" stride=\"1\">\n              <param name=\"JOINT\" type=\"name\"/>\n            </accessor>\n" +
         "          </technique_common>\n        </source>\n";
}

// Integers on one line with no wrapping, for the long p, vcount and v lists.
std::string IntList(const std::vector<int>& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) text += (i > 0 ? " " : "") + std::to_string(values[i]);
  return text;
}

// A rotation by angle about z with a translation, 16 values in the file's
// row order (the column convention: translation in elements 3, 7 and 11).
std::vector<double> TurnAboutZ(double angle, double tx, double ty, double tz) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  // Row-major, with the first row cos, -sin, 0, tx; with angle 0 this is the identity plus a
  // translation, so TurnAboutZ(0, 0, 1, 0) moves one unit up y.
  return {c, -s, 0, tx, s, c, 0, ty, 0, 0, 1, tz, 0, 0, 0, 1};
}

// The same text is the skin's joint name and the node sid, and the animation channel targets it as
// "<name>_node/transform".
std::string RigJoint(int bone) { return "joint" + std::to_string(bone); }

// The nested joint nodes from bone onward, each one bone length above its
// parent.
std::string RigNodes(const TSampleRigShape& shape, int bone, const std::string& indent) {
  // Ends the recursion at the shape's bone count; later joints nest inside this node with two more
  // spaces of indent.
  if (bone >= shape.bones) return "";
  const double length = 2.0 / shape.bones;
  const std::string joint = RigJoint(bone);
  // Joint 0 sits at its parent's origin and each later joint one length up y, so joint k ends at y
  // = k * length in the scene, which the inverse binds undo.
  return indent + "<node id=\"" + joint + "_node\" sid=\"" + joint + "\" type=\"JOINT\">\n" + indent +
         "  <matrix sid=\"transform\">" + Join(TurnAboutZ(0, 0, bone == 0 ? 0 : length, 0)) + "</matrix>\n" +
         RigNodes(shape, bone + 1, indent + "  ") + indent + "</node>\n";
}

}  // namespace

// Each corner of the twelve triangles indexes position, normal and texture coordinate in that
// order; the eight wood ones use normals 0 to 3 (+x, -x, +y, -y sides), the four metal ones
// normals 4 and 5 (+z, -z).
std::string SampleBoxDae() {
  return std::string(kHead) + R"(  <library_images>
    <image id="wood-image" name="wood-image">
      <init_from>C:\art\maps\wood.png</init_from>
    </image>
  </library_images>
  <library_effects>
    <effect id="wood-effect">
      <profile_COMMON>
        <newparam sid="wood-surface">
          <surface type="2D"><init_from>wood-image</init_from></surface>
        </newparam>
        <newparam sid="wood-sampler">
          <sampler2D>
            <source>wood-surface</source>
            <wrap_s>WRAP</wrap_s>
            <wrap_t>MIRROR</wrap_t>
            <minfilter>LINEAR_MIPMAP_LINEAR</minfilter>
            <magfilter>LINEAR_MIPMAP_LINEAR</magfilter>
          </sampler2D>
        </newparam>
        <technique sid="common">
          <phong>
            <emission><color>0 0 0 1</color></emission>
            <ambient><color>0.2 0.2 0.2 1</color></ambient>
            <diffuse><texture texture="wood-sampler" texcoord="UVMap"/></diffuse>
            <specular><color>0.5 0.5 0.5 1</color></specular>
            <shininess><float>20</float></shininess>
          </phong>
        </technique>
      </profile_COMMON>
    </effect>
    <effect id="metal-effect">
      <profile_COMMON>
        <technique sid="common">
          <constant>
            <emission><color>0.1 0.1 0.1 1</color></emission>
            <diffuse><color>0.6 0.6 0.7 1</color></diffuse>
          </constant>
        </technique>
      </profile_COMMON>
    </effect>
  </library_effects>
  <library_materials>
    <material id="WoodMat" name="Wood"><instance_effect url="#wood-effect"/></material>
    <material id="MetalMat" name="Metal"><instance_effect url="#metal-effect"/></material>
  </library_materials>
  <library_geometries>
    <geometry id="Cube" name="Cube">
      <mesh>
)" + FloatSource("Cube-positions",
                     {-1, -1, -1, 1, -1, -1, -1, 1, -1, 1, 1, -1, -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1, 1}, "XYZ") +
         FloatSource("Cube-normals", {1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1}, "XYZ") +
         FloatSource("Cube-uv", {0, 0, 1, 0, 1, 1, 0, 1}, "ST") + R"(        <vertices id="Cube-vertices">
          <input semantic="POSITION" source="#Cube-positions"/>
        </vertices>
        <triangles material="WoodSymbol" count="8">
          <input semantic="VERTEX" source="#Cube-vertices" offset="0"/>
          <input semantic="NORMAL" source="#Cube-normals" offset="1"/>
          <input semantic="TEXCOORD" source="#Cube-uv" offset="2" set="0"/>
          <p>1 0 0 3 0 1 7 0 2 1 0 0 7 0 2 5 0 3 0 1 0 4 1 1 6 1 2 0 1 0 6 1 2 2 1 3
             2 2 0 6 2 1 7 2 2 2 2 0 7 2 2 3 2 3 0 3 0 1 3 1 5 3 2 0 3 0 5 3 2 4 3 3</p>
        </triangles>
        <triangles material="MetalSymbol" count="4">
          <input semantic="VERTEX" source="#Cube-vertices" offset="0"/>
          <input semantic="NORMAL" source="#Cube-normals" offset="1"/>
          <input semantic="TEXCOORD" source="#Cube-uv" offset="2" set="0"/>
          <p>4 4 0 5 4 1 7 4 2 4 4 0 7 4 2 6 4 3 0 5 0 2 5 1 3 5 2 0 5 0 3 5 2 1 5 3</p>
        </triangles>
      </mesh>
    </geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="Scene" name="Scene">
      <node id="Box" name="Box" type="NODE">
        <matrix sid="transform">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix>
        <instance_geometry url="#Cube">
          <bind_material>
            <technique_common>
              <instance_material symbol="WoodSymbol" target="#WoodMat"/>
              <instance_material symbol="MetalSymbol" target="#MetalMat"/>
            </technique_common>
          </bind_material>
        </instance_geometry>
      </node>
    </visual_scene>
  </library_visual_scenes>
  <scene>
    <instance_visual_scene url="#Scene"/>
  </scene>
</COLLADA>
)";
}

// The clamps keep at least one bone, three segments and two rings, so the ring spacing never
// divides by zero and the circle does not collapse.
std::string SampleRigDae(const TSampleRigShape& shape) {
  const int bones = std::max(shape.bones, 1);
  const int segments = std::max(shape.segments, 3);
  const int rings = std::max(shape.rings, 2);
  const double length = 2.0 / bones;
  constexpr double kRadius = 0.3;
  constexpr double kHalfTurn = 3.141592653589793;
  constexpr double kQuarterTurn = kHalfTurn / 2;
  constexpr double kTwoPi = kHalfTurn * 2;

  std::vector<double> positions, normals, uvs;
  std::vector<int> vcount, v;
  std::vector<double> weights;
  for (int ring = 0; ring < rings; ++ring) {
    // Rings are spread evenly from y = 0 to 2; the default 7 sit at 0, 1/3, 2/3, 1, 4/3, 5/3 and
    // 2.
    const double y = 2.0 * ring / (rings - 1);
    // The bone whose span holds y, and the blend into the next one over the
    // middle two thirds of a bone length round each joint.
    const int bone = std::min(static_cast<int>(y / length), bones - 1);
    // Default shape: the ring at y = 1 falls in bone 1, and previous = 0.5 - 0 = 0.5, so joint1
    // and joint0 pull it half each; at y = 2/3 the ramp for next is (2/3 - 1) * 1.5 + 0.5 = 0.
    const double next = bone + 1 < bones ? std::clamp((y - (bone + 1) * length) / length * 1.5 + 0.5, 0.0, 1.0) : 0.0;
    // Mirrors next for the joint at the bottom of this bone's span; the top ring at y = 2 is
    // clamped to the last bone, where next is 0 and previous clamps to 0.
    const double previous = bone > 0 ? std::clamp(0.5 - (y - bone * length) / length * 1.5, 0.0, 1.0) : 0.0;
    std::vector<std::pair<int, double>> influences;
    // The own bone keeps what the neighbours do not take, so these first weights sum to 1.
    influences.emplace_back(bone, 1.0 - next - previous);
    if (next > 0.0) influences.emplace_back(bone + 1, next);
    if (previous > 0.0) influences.emplace_back(bone - 1, previous);
    // Light pulls from farther bones, up to the asked number of influences.
    for (int far = 2; static_cast<int>(influences.size()) < shape.influences && far <= bones; ++far) {
      if (bone + far < bones) influences.emplace_back(bone + far, 0.05);
      if (static_cast<int>(influences.size()) < shape.influences && bone - far >= 0) {
        influences.emplace_back(bone - far, 0.05);
      }
    }
    for (int segment = 0; segment < segments; ++segment) {
      const double angle = kTwoPi * segment / segments;
      const double nx = std::cos(angle);
      const double nz = std::sin(angle);
      // Each ring is a circle of radius 0.3 about the y axis; the normal is the same direction
      // without the radius and has no y part.
      positions.insert(positions.end(), {nx * kRadius, y, nz * kRadius});
      normals.insert(normals.end(), {nx, 0.0, nz});
      uvs.insert(uvs.end(), {static_cast<double>(segment) / segments, y * 0.5});
      // Every position on a ring shares the ring's influence list; vcount holds its length per
      // vertex, in vertex order.
      vcount.push_back(static_cast<int>(influences.size()));
      for (const auto& [joint, weight] : influences) {
        v.push_back(joint);
        // Each pair in v is a joint index (equal to the bone number) and a weight index; weights
        // are never shared, so the index is the next free slot.
        v.push_back(static_cast<int>(weights.size()));
        weights.push_back(weight);
      }
    }
  }
  // Counter-clockwise seen from outside; position, normal and texture
  // coordinate share each index.
  std::vector<int> p;
  for (int ring = 0; ring + 1 < rings; ++ring) {
    for (int segment = 0; segment < segments; ++segment) {
      // a and b neighbour on one ring, and adding segments gives the same two on the ring above;
      // the modulo wraps the last segment to 0 so the tube closes.
      const int a = ring * segments + segment;
      const int b = ring * segments + (segment + 1) % segments;
      // Two triangles per quad, each index written three times for the inputs at offsets 0, 1 and
      // 2; the default gives 6 x 8 x 2 = 96 triangles, 864 integers, recovered below as p.size() /
      // 9.
      for (int index : {a, a + segments, b, b, a + segments, b + segments}) p.insert(p.end(), {index, index, index});
    }
  }

  std::vector<std::string> joints;
  std::vector<double> inverseBinds;
  for (int bone = 0; bone < bones; ++bone) {
    joints.push_back(RigJoint(bone));
    // Joint k rests at y = k * length, so its inverse bind moves down by that much; with 2 bones
    // joint1's translates y by -1.
    const std::vector<double> inverse = TurnAboutZ(0, 0, -bone * length, 0);
    inverseBinds.insert(inverseBinds.end(), inverse.begin(), inverse.end());
  }

  // Every joint but the first bends about z, together a quarter turn at
  // the middle key, straight at the first and last.
  const int keys = std::max(shape.keys, 2);
  std::string animations;
  for (int bone = 0; bone < bones; ++bone) {
    const std::string id = RigJoint(bone) + "-anim";
    std::vector<double> times, matrices;
    for (int key = 0; key < keys; ++key) {
      const double phase = static_cast<double>(key) / (keys - 1);
      // The default 3 keys give phases 0, 0.5 and 1; with 2 bones joint1 bends pi/2 at the middle
      // key, with 3 bones joint1 and joint2 bend pi/4 each.
      const double bend = bone == 0 ? 0.0 : kQuarterTurn / std::max(bones - 1, 1) * std::sin(phase * kHalfTurn);
      times.push_back(phase * shape.seconds);
      // Each key keeps the joint's rest translation from RigNodes and only adds the bend, so key 0
      // equals the node's own matrix.
      const std::vector<double> keyMatrix = TurnAboutZ(bend, 0, bone == 0 ? 0 : length, 0);
      matrices.insert(matrices.end(), keyMatrix.begin(), keyMatrix.end());
    }
    // Empty params make the output source float4x4, matching the channel's target, the joint
    // node's matrix with sid "transform".
    animations += "    <animation id=\"" + id + "\">\n" + FloatSource(id + "-input", times, "T") +
                  FloatSource(id + "-output", matrices, "") + "        <sampler id=\"" + id + "-sampler\">\n" +
                  "          <input semantic=\"INPUT\" source=\"#" + id + "-input\"/>\n" +
                  "          <input semantic=\"OUTPUT\" source=\"#" + id + "-output\"/>\n        </sampler>\n" +
                  "        <channel source=\"#" + id + "-sampler\" target=\"" + RigJoint(bone) +
                  "_node/transform\"/>\n    </animation>\n";
  }

  // One vertex_weights entry per tube position, equal to vcount's length: 56 for the default
  // shape.
  const std::string count = std::to_string(segments * rings);
  return std::string(kHead) + R"(  <library_effects>
    <effect id="tube-effect">
      <profile_COMMON>
        <technique sid="common">
          <phong>
            <ambient><color>0.3 0.2 0.1 1</color></ambient>
            <diffuse><color>0.9 0.5 0.2 1</color></diffuse>
            <specular><color>0.4 0.4 0.4 1</color></specular>
            <shininess><float>16</float></shininess>
          </phong>
        </technique>
      </profile_COMMON>
    </effect>
  </library_effects>
  <library_materials>
    <material id="TubeMat" name="Tube"><instance_effect url="#tube-effect"/></material>
  </library_materials>
  <library_geometries>
    <geometry id="Tube" name="Tube">
      <mesh>
)" + FloatSource("Tube-positions", positions, "XYZ") +
         FloatSource("Tube-normals", normals, "XYZ") + FloatSource("Tube-uv", uvs, "ST") +
         R"(        <vertices id="Tube-vertices">
          <input semantic="POSITION" source="#Tube-positions"/>
        </vertices>
        <triangles material="TubeSymbol" count=")" +
         std::to_string(p.size() / 9) + R"(">
          <input semantic="VERTEX" source="#Tube-vertices" offset="0"/>
          <input semantic="NORMAL" source="#Tube-normals" offset="1"/>
          <input semantic="TEXCOORD" source="#Tube-uv" offset="2" set="0"/>
          <p>)" + IntList(p) + R"(</p>
        </triangles>
      </mesh>
    </geometry>
  </library_geometries>
  <library_controllers>
    <controller id="TubeSkin" name="TubeSkin">
      <skin source="#Tube">
        <bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>
)" + NameSource("TubeSkin-joints", joints) +
         FloatSource("TubeSkin-binds", inverseBinds, "") + FloatSource("TubeSkin-weights", weights, "W") +
         R"(        <joints>
          <input semantic="JOINT" source="#TubeSkin-joints"/>
          <input semantic="INV_BIND_MATRIX" source="#TubeSkin-binds"/>
        </joints>
        <vertex_weights count=")" + count + R"(">
          <input semantic="JOINT" source="#TubeSkin-joints" offset="0"/>
          <input semantic="WEIGHT" source="#TubeSkin-weights" offset="1"/>
          <vcount>)" + IntList(vcount) + R"(</vcount>
          <v>)" + IntList(v) + R"(</v>
        </vertex_weights>
      </skin>
    </controller>
  </library_controllers>
  <library_animations>
)" + animations + R"(  </library_animations>
  <library_visual_scenes>
    <visual_scene id="RigScene" name="RigScene">
)" + RigNodes(shape, 0, "      ") + R"(      <node id="TubeNode" name="Tube" type="NODE">
        <instance_controller url="#TubeSkin">
          <skeleton>#joint0_node</skeleton>
          <bind_material>
            <technique_common>
              <instance_material symbol="TubeSymbol" target="#TubeMat"/>
            </technique_common>
          </bind_material>
        </instance_controller>
      </node>
    </visual_scene>
  </library_visual_scenes>
  <scene>
    <instance_visual_scene url="#RigScene"/>
  </scene>
</COLLADA>
)";
}

}  // namespace RE50
