/*
 * Builds, checks, draws and saves indexed meshes. Make and Create copy vertices into one of two
 * renderer layouts, refuse any index that is not a vertex, and fill in missing normals for lit
 * triangles; the mesh they produce is already marked loaded. Create also reads a Mesh message and
 * registers the result under the file's base name. Draw hands the stored arrays to the renderer,
 * and SaveTo writes them back into a message.
 */
#include "core/model3d/mesh.h"

#include <utility>

#include "core/log/log.h"
#include "core/model3d/file_objects.h"
#include "core/render/l3d_values.h"
#include "core/render/renderer.h"
#include "proto/mesh.pb.h"

namespace RE50 {

namespace {

// The largest value a 16-bit index can hold; checked indices are stored as uint16_t.
constexpr uint32_t kLargestIndex = 65535;

TVec3 PositionOf(const TMeshVertex& vertex) { return TVec3(vertex.x, vertex.y, vertex.z); }
TVec3 NormalOf(const TMeshVertex& vertex) { return TVec3(vertex.nx, vertex.ny, vertex.nz); }
void SetNormal(TMeshVertex& vertex, const TVec3& normal) {
  vertex.nx = normal.x;
  vertex.ny = normal.y;
  vertex.nz = normal.z;
}

}  // namespace

// ---------------------------------------------------------------- TMesh

bool TMesh::IsA(TClassId classId) const {
  return classId == &TMesh::ClassId || classId == &TAsset::ClassId;
}

bool TMesh::IsKindOf(TClassId classId) const {
  if (IsA(classId)) return true;
  // A mesh that wraps another asset also answers for that asset's kinds; without a delegate, only
  // TMesh and TAsset match.
  const std::shared_ptr<TAsset> delegate = GetDelegate();
  return delegate && delegate->IsKindOf(classId);
}

void TMesh::SaveTo(RuZadidIzu::Mesh*) const {}

// ---------------------------------------------------------------- TMeshImpl

TMeshImpl::TMeshImpl(const TString& meshName, std::vector<TMeshVertex> lit,
                     std::vector<TMeshColorVertex> colored, std::vector<uint16_t> indices, int32_t primitive)
    : TMesh(meshName),
      m_primitive(primitive),
      m_lit(std::move(lit)),
      m_colored(std::move(colored)),
      m_indices(std::move(indices)) {
  // The mesh is marked loaded here, so TMesh::Load returns true and nothing ever loads a mesh
  // later.
  SetLoadState(kAssetLoaded);
}

bool TMeshImpl::CheckIndices(const TString& meshName, const std::vector<uint32_t>& indices, size_t vertexCount,
                             std::vector<uint16_t>* out) {
  // With 4 vertices, indices 0, 3 and 2 pass and 4 is refused; with 70000 vertices, index 65536 is
  // refused as too large for 16 bits. On refusal, out keeps the entries already copied, and the
  // callers drop it.
  out->clear();
  out->reserve(indices.size());
  for (size_t i = 0; i < indices.size(); ++i) {
    const uint32_t index = indices[i];
    if (index > kLargestIndex || index >= vertexCount) {
      LogFormat("ERROR: TMeshImpl : mesh %s is refused: index %u (entry %d) does not name one of its %d vertices",
                meshName, index, static_cast<int32_t>(i), static_cast<int32_t>(vertexCount));
      return false;
    }
    out->push_back(static_cast<uint16_t>(index));
  }
  return true;
}

std::shared_ptr<TMeshImpl> TMeshImpl::Make(const TString& meshName, std::vector<TMeshVertex> vertices,
                                           const std::vector<uint32_t>& indices, int32_t primitive) {
  std::vector<uint16_t> checked;
  if (!CheckIndices(meshName, indices, vertices.size(), &checked)) return nullptr;
  // Normals are generated only after the check, since GenerateNormals indexes the vertex array
  // without bounds tests.
  GenerateNormals(vertices, checked, primitive);
  return std::shared_ptr<TMeshImpl>(
      new TMeshImpl(meshName, std::move(vertices), {}, std::move(checked), primitive));
}

std::shared_ptr<TMeshImpl> TMeshImpl::Make(const TString& meshName, std::vector<TMeshColorVertex> vertices,
                                           const std::vector<uint32_t>& indices, int32_t primitive) {
  std::vector<uint16_t> checked;
  if (!CheckIndices(meshName, indices, vertices.size(), &checked)) return nullptr;
  return std::shared_ptr<TMeshImpl>(
      new TMeshImpl(meshName, {}, std::move(vertices), std::move(checked), primitive));
}

std::shared_ptr<TMeshImpl> TMeshImpl::Create(const TString& baseName, const RuZadidIzu::Mesh& message) {
  const TString meshName = NameFromMessage(message.name());
  const int32_t primitive = static_cast<int32_t>(MeshPrimitiveToRenderer(message.primitive_type()));
  const std::vector<uint32_t> indices(message.indices().begin(), message.indices().end());
  // This test runs after the indices are copied but before the vertex type is read, so an empty
  // mesh of an unknown type is not logged.
  if (message.vertices_size() == 0) return nullptr;

  std::shared_ptr<TMeshImpl> mesh;
  const int vertexType = message.vertex_type();
  // Only the normal layout keeps the given normals; the color layout drops the normal and keeps a
  // packed color instead.
  if (vertexType == RuZadidIzu::VERTEX_POSITION_NORMAL_TEXCOORD) {
    std::vector<TMeshVertex> vertices(static_cast<size_t>(message.vertices_size()));
    for (int i = 0; i < message.vertices_size(); ++i) {
      const RuZadidIzu::Vertex& source = message.vertices(i);
      const TVec3 position = Vec3FromMessage(source.position());
      const TVec3 normal = Vec3FromMessage(source.normal());
      const TVec2 uv = Vec2FromMessage(source.tex_coord());
      vertices[i] = TMeshVertex{position.x, position.y, position.z, normal.x, normal.y, normal.z, uv.x, uv.y};
    }
    mesh = Make(meshName, std::move(vertices), indices, primitive);
  } else if (vertexType == RuZadidIzu::VERTEX_POSITION_COLOR_TEXCOORD) {
    std::vector<TMeshColorVertex> vertices(static_cast<size_t>(message.vertices_size()));
    for (int i = 0; i < message.vertices_size(); ++i) {
      const RuZadidIzu::Vertex& source = message.vertices(i);
      const TVec3 position = Vec3FromMessage(source.position());
      const TVec2 uv = Vec2FromMessage(source.tex_coord());
      vertices[i] = TMeshColorVertex{position.x, position.y, position.z, PackedColorFromMessage(source.color()),
                                     uv.x, uv.y};
    }
    mesh = Make(meshName, std::move(vertices), indices, primitive);
  } else {
    LogFormat("TMeshImpl : Attempt to create a mesh with unknown vertex type %d", vertexType);
    return nullptr;
  }
  // Only a mesh that was made is registered, so a refused one leaves no key behind.
  if (mesh) RegisterFileObject(baseName, meshName, mesh);
  return mesh;
}

int32_t TMeshImpl::GetVertexCount() const {
  // A mesh holds one layout only; with both arrays empty, the count is 0.
  return static_cast<int32_t>(m_lit.empty() ? m_colored.size() : m_lit.size());
}

void TMeshImpl::GenerateNormals(std::vector<TMeshVertex>& vertices, const std::vector<uint16_t>& indices,
                                int32_t primitive) {
  if (primitive != kRendererTriangleList && primitive != kRendererTriangleStrip && primitive != kRendererTriangleFan) return;
  std::vector<bool> given(vertices.size());
  bool allGiven = true;
  for (size_t i = 0; i < vertices.size(); ++i) {
    given[i] = NormalOf(vertices[i]) != TVec3(0, 0, 0);
    allGiven = allGiven && given[i];
  }
  if (allGiven) return;

  // The loop reads windows of three indices. A list steps by 3, so 7 indices give triangles at k =
  // 0 and 3 and the seventh index goes unused. A strip steps by 1, giving {i0,i1,i2} then
  // {i1,i2,i3}. A fan also steps by 1 but always takes indices[0] as its first corner, giving
  // {i0,i1,i2} then {i0,i2,i3}.
  const size_t step = primitive == kRendererTriangleList ? 3 : 1;
  for (size_t k = 0; k + 2 < indices.size(); k += step) {
    const uint16_t corners[3] = {primitive == kRendererTriangleFan ? indices[0] : indices[k], indices[k + 1],
                                 indices[k + 2]};
    const TVec3 p0 = PositionOf(vertices[corners[0]]);
    // Not normalised: larger faces weigh more in the vertex's sum.
    const TVec3 face = TVec3::Cross(PositionOf(vertices[corners[1]]) - p0, PositionOf(vertices[corners[2]]) - p0);
    for (uint16_t corner : corners) {
      // Face normals are summed only into vertices without a given normal, which start from zero,
      // so a vertex shared by two triangles gets their area-weighted sum.
      if (!given[corner]) SetNormal(vertices[corner], NormalOf(vertices[corner]) + face);
    }
  }
  for (size_t i = 0; i < vertices.size(); ++i) {
    if (given[i]) continue;
    TVec3 normal = NormalOf(vertices[i]);
    // Each sum becomes a unit normal, while given normals stay exactly as they were.
    normal.Normalize();
    SetNormal(vertices[i], normal);
  }
}

void TMeshImpl::Draw() {
  // The draw reads at least one index; an empty list draws nothing.
  if (m_indices.empty()) return;
  const TVertexSet set = m_lit.empty() ? TVertexSet::MakeKind1(m_colored.data(), GetVertexCount())
                                       : TVertexSet::MakeKind0(m_lit.data(), GetVertexCount());
  TRenderer::Instance().DrawIndexedVertices(m_primitive, set, m_indices.data(), GetIndexCount());
}

void TMeshImpl::SaveTo(RuZadidIzu::Mesh* message) const {
  message->set_name(name.CStr());
  message->set_primitive_type(
      static_cast<RuZadidIzu::PrimitiveType>(RendererPrimitiveToMesh(static_cast<uint32_t>(m_primitive))));
  for (uint16_t index : m_indices) message->add_indices(index);
  // Lit vertices are written with their current normals, generated ones included, so reading the
  // saved mesh again finds those normals already given.
  for (const TMeshVertex& vertex : m_lit) {
    RuZadidIzu::Vertex* out = message->add_vertices();
    Vec3ToMessage(PositionOf(vertex), out->mutable_position());
    Vec3ToMessage(NormalOf(vertex), out->mutable_normal());
    Vec2ToMessage(TVec2(vertex.u, vertex.v), out->mutable_tex_coord());
  }
  for (const TMeshColorVertex& vertex : m_colored) {
    RuZadidIzu::Vertex* out = message->add_vertices();
    Vec3ToMessage(TVec3(vertex.x, vertex.y, vertex.z), out->mutable_position());
    PackedColorToMessage(vertex.color, out->mutable_color());
    Vec2ToMessage(TVec2(vertex.u, vertex.v), out->mutable_tex_coord());
  }
  // The type follows whichever array is filled, so a mesh with no lit vertices is saved as a color
  // mesh.
  message->set_vertex_type(m_lit.empty() ? RuZadidIzu::VERTEX_POSITION_COLOR_TEXCOORD
                                         : RuZadidIzu::VERTEX_POSITION_NORMAL_TEXCOORD);
}

}  // namespace RE50
