#include "tools/dae2l3d/dae_sample.h"

namespace RE50 {

const char* SampleBoxDae() {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset>
    <unit name="meter" meter="1"/>
    <up_axis>Y_UP</up_axis>
  </asset>
  <library_images>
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
        <source id="Cube-positions">
          <float_array id="Cube-positions-array" count="24">
            -1 -1 -1  1 -1 -1  -1 1 -1  1 1 -1
            -1 -1 1   1 -1 1   -1 1 1   1 1 1
          </float_array>
          <technique_common>
            <accessor source="#Cube-positions-array" count="8" stride="3">
              <param name="X" type="float"/>
              <param name="Y" type="float"/>
              <param name="Z" type="float"/>
            </accessor>
          </technique_common>
        </source>
        <source id="Cube-normals">
          <float_array id="Cube-normals-array" count="18">
            1 0 0  -1 0 0  0 1 0  0 -1 0  0 0 1  0 0 -1
          </float_array>
          <technique_common>
            <accessor source="#Cube-normals-array" count="6" stride="3">
              <param name="X" type="float"/>
              <param name="Y" type="float"/>
              <param name="Z" type="float"/>
            </accessor>
          </technique_common>
        </source>
        <source id="Cube-uv">
          <float_array id="Cube-uv-array" count="8">0 0  1 0  1 1  0 1</float_array>
          <technique_common>
            <accessor source="#Cube-uv-array" count="4" stride="2">
              <param name="S" type="float"/>
              <param name="T" type="float"/>
            </accessor>
          </technique_common>
        </source>
        <vertices id="Cube-vertices">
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

}  // namespace RE50
