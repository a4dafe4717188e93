/*
 * Builds COLLADA 1.4.1 documents as single strings by concatenating fragments. kHead opens each
 * document, Effect adds the image, effect and material libraries, the geometry builders add meshes
 * whose float arrays come from FloatSource, and Scene with PlaceGeometry places them as nodes. The
 * pieces refer to each other only through fixed ids, so the symbol 'look', the material 'lookMat',
 * the effect 'look' and the geometry ids must stay matched across functions. BindShapeDae writes
 * its skin and scene inline instead.
 */
#include "tests/model3d/dae_texts.h"

namespace RE50 {

namespace {

// The stride is the number of characters in params, one accessor param each, and the accessor
// count is count divided by it, rounded down; 24 values with "XYZ" give stride 3 and 8 elements.
// params must not be empty, and count should be a multiple of its length.
std::string FloatSource(const std::string& id, const std::string& values, int count, const std::string& params) {
  const int stride = static_cast<int>(params.size());
  std::string text = "<source id='" + id + "'><float_array id='" + id + "-a' count='" + std::to_string(count) +
                     "'>" + values + "</float_array><technique_common><accessor source='#" + id + "-a' count='" +
                     std::to_string(count / stride) + "' stride='" + std::to_string(stride) + "'>";
  for (char param : params) text += std::string("<param name='") + param + "' type='float'/>";
  return text + "</accessor></technique_common></source>";
}

// A null textureFile gives a red lambert effect with no image library. A file name adds the image
// 'picture' and chains it through the surface and sampler params to the diffuse texture, which
// reads the texcoord set named 'UV'.
std::string Effect(const char* textureFile) {
  std::string text;
  if (textureFile != nullptr) {
    text += std::string("<library_images><image id='picture'><init_from>") + textureFile +
            "</init_from></image></library_images>";
  }
  text += "<library_effects><effect id='look'><profile_COMMON>";
  if (textureFile != nullptr) {
    text +=
        "<newparam sid='look-surface'><surface type='2D'><init_from>picture</init_from></surface></newparam>"
        "<newparam sid='look-sampler'><sampler2D><source>look-surface</source></sampler2D></newparam>"
        "<technique sid='t'><lambert><ambient><color>0.3 0.3 0.3 1</color></ambient>"
        "<diffuse><texture texture='look-sampler' texcoord='UV'/></diffuse></lambert></technique>";
  } else {
    text +=
        "<technique sid='t'><lambert><ambient><color>0.3 0 0 1</color></ambient>"
        "<diffuse><color>1 0 0 1</color></diffuse></lambert></technique>";
  }
  // PlaceGeometry binds 'lookMat' to the symbol 'look' that the meshes' triangles and polylist
  // name.
  return text +
         "</profile_COMMON></effect></library_effects><library_materials><material id='lookMat'>"
         "<instance_effect url='#look'/></material></library_materials>";
}

std::string Scene(const std::string& placements) {
  return "<library_visual_scenes><visual_scene id='Scene'>" + placements +
         "</visual_scene></library_visual_scenes><scene><instance_visual_scene url='#Scene'/></scene>";
}

std::string PlaceGeometry(const char* node, const char* geometry) {
  return std::string("<node id='") + node + "'><instance_geometry url='#" + geometry +
         "'><bind_material><technique_common><instance_material symbol='look' target='#lookMat'/>"
         "</technique_common></bind_material></instance_geometry></node>";
}

// The cube's geometry "Cube": 8 corners, 12 triangles, each face's corners
// with the texture's four corners.
std::string CubeGeometry(double side) {
  // Corner i takes its x from bit 0, its y from bit 1 and its z from bit 2. The cube therefore
  // spans -h to h in x and z and 0 to side in y; with side 2, corner 5 is (1, 0, 1).
  const double h = side / 2;
  std::string positions;
  for (int i = 0; i < 8; ++i) {
    positions += std::to_string(i & 1 ? h : -h) + " " + std::to_string(i & 2 ? side : 0.0) + " " +
                 std::to_string(i & 4 ? h : -h) + " ";
  }
  // Face f lines up with the f-th normal written below: faces 0 and 1 lie at z = -h and z = h,
  // faces 2 and 3 at y = 0 and y = side, and faces 4 and 5 at x = -h and x = h.
  static const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  std::string p;
  for (int f = 0; f < 6; ++f) {
    // Splits each quad into triangles (0 1 2) and (0 2 3). Each vertex writes a position index,
    // the face's normal index and the corner's number as its uv index, giving 36 index triples for
    // the 12 triangles.
    const int corners[6] = {0, 1, 2, 0, 2, 3};
    for (int c : corners) p += std::to_string(faces[f][c]) + " " + std::to_string(f) + " " + std::to_string(c) + " ";
  }
  // The input offsets 0, 1 and 2 match the order of the three indices written per vertex in p.
  return "<geometry id='Cube'><mesh>" + FloatSource("cube-pos", positions, 24, "XYZ") +
         FloatSource("cube-nrm", "0 0 -1  0 0 1  0 -1 0  0 1 0  -1 0 0  1 0 0", 18, "XYZ") +
         FloatSource("cube-uv", "0 0 1 0 1 1 0 1", 8, "ST") +
         "<vertices id='cube-verts'><input semantic='POSITION' source='#cube-pos'/></vertices>"
         "<triangles count='12' material='look'><input semantic='VERTEX' source='#cube-verts' offset='0'/>"
         "<input semantic='NORMAL' source='#cube-nrm' offset='1'/>"
         "<input semantic='TEXCOORD' source='#cube-uv' offset='2' set='0'/><p>" +
         p + "</p></triangles></mesh></geometry>";
}

const char* kHead =
    "<?xml version='1.0' encoding='utf-8'?>\n<COLLADA xmlns='http://www.collada.org/2005/11/COLLADASchema' "
    "version='1.4.1'><asset><unit meter='1'/><up_axis>Y_UP</up_axis></asset>";

}  // namespace

std::string CubeDae(double side, const char* textureFile) {
  return std::string(kHead) + Effect(textureFile) + "<library_geometries>" + CubeGeometry(side) +
         "</library_geometries>" + Scene(PlaceGeometry("CubeNode", "Cube")) + "</COLLADA>";
}

// The quad spans x from -1 to 1 and y from 0 to 2 at z = 0. Its effect is always the untextured
// one, and withCube adds a cube of side 1 both to the geometries and as a second scene node.
std::string PolylistDae(bool withCube) {
  const std::string quad =
      "<geometry id='Quad'><mesh>" + FloatSource("quad-pos", "-1 0 0 1 0 0 1 2 0 -1 2 0", 12, "XYZ") +
      "<vertices id='quad-verts'><input semantic='POSITION' source='#quad-pos'/></vertices>"
      "<polylist count='1' material='look'><input semantic='VERTEX' source='#quad-verts' offset='0'/>"
      "<vcount>4</vcount><p>0 1 2 3</p></polylist></mesh></geometry>";
  return std::string(kHead) + Effect(nullptr) + "<library_geometries>" + quad + (withCube ? CubeGeometry(1.0) : "") +
         "</library_geometries>" +
         Scene(PlaceGeometry("QuadNode", "Quad") + (withCube ? PlaceGeometry("CubeNode", "Cube") : "")) + "</COLLADA>";
}

// Each vertex_weights pair is a joint index and then a weight index, from offsets 0 and 1. Vertex
// 2's two pairs both use weight 0.5. The bind shape matrix is identity with 0.1 as its x
// translation, while the inverse bind matrix and the joint node's matrix are identity. No effect
// library is written, and the triangles name no material.
std::string BindShapeDae() {
  return std::string(kHead) + "<library_geometries><geometry id='Tri'><mesh>" +
         FloatSource("tri-pos", "1 0 0  0 1 0  0 0 1", 9, "XYZ") +
         "<vertices id='tri-verts'><input semantic='POSITION' source='#tri-pos'/></vertices>"
         "<triangles count='1'><input semantic='VERTEX' source='#tri-verts' offset='0'/><p>0 1 2</p></triangles>"
         "</mesh></geometry></library_geometries><library_controllers><controller id='TriSkin'>"
         "<skin source='#Tri'><bind_shape_matrix>1 0 0 0.1 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>"
         "<source id='joints'><Name_array id='joints-a' count='1'>J</Name_array><technique_common>"
         "<accessor source='#joints-a' count='1' stride='1'><param name='JOINT' type='name'/></accessor>"
         "</technique_common></source>" +
         "<source id='binds'><float_array id='binds-a' count='16'>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</float_array>"
         "<technique_common><accessor source='#binds-a' count='1' stride='16'>"
         "<param name='TRANSFORM' type='float4x4'/></accessor></technique_common></source>" +
         FloatSource("weights", "1 0.5", 2, "W") +
         "<joints><input semantic='JOINT' source='#joints'/><input semantic='INV_BIND_MATRIX' source='#binds'/>"
         "</joints><vertex_weights count='3'><input semantic='JOINT' source='#joints' offset='0'/>"
         "<input semantic='WEIGHT' source='#weights' offset='1'/><vcount>1 1 2</vcount>"
         "<v>-1 0  0 0  -1 1 0 1</v></vertex_weights></skin></controller></library_controllers>"
         "<library_visual_scenes><visual_scene id='Scene'><node id='Root' sid='Root'>"
         "<node id='J' sid='J'><matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix></node>"
         "<node id='Holder'><instance_controller url='#TriSkin'><skeleton>#Root</skeleton></instance_controller>"
         "</node></node></visual_scene></library_visual_scenes>"
         "<scene><instance_visual_scene url='#Scene'/></scene></COLLADA>";
}

}  // namespace RE50
