#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/assets/asset.h"
#include "core/base/engine_string.h"
#include "core/render/vertex_set.h"

namespace RuZadidIzu {
class Mesh;
}

namespace RE50 {

// A mesh keeps its vertices in the layouts the renderer draws (vertex set
// kinds 0 and 1), so drawing hands the mesh's own memory over without a copy.
using TMeshVertex = TLitVertex;
using TMeshColorVertex = TColorVertex;

// Drawable geometry: one vertex array, 16-bit indices and a primitive type
// (the renderer's numbering). Meshes are made loaded and never load.
class TMesh : public TAsset {
 public:
  static const char* ClassId() { return "TMesh"; }

  explicit TMesh(const TString& meshName) : name(meshName) {}

  const char* GetClassName() const override { return "TMesh"; }
  // The own test, then the delegate's answer.
  bool IsKindOf(TClassId classId) const override;
  // The own test alone.
  virtual bool IsA(TClassId classId) const;
  bool Load() override { return GetLoadState() == kAssetLoaded; }
  virtual std::shared_ptr<TAsset> GetDelegate() const { return nullptr; }

  // Draws with the renderer's current effect chain and matrices.
  virtual void Draw() = 0;
  virtual const uint16_t* GetIndices() const = 0;
  virtual int32_t GetIndexCount() const = 0;
  // The array of the mesh's layout; null for the other layout.
  virtual TMeshVertex* GetLitVertices() = 0;
  virtual TMeshColorVertex* GetColorVertices() = 0;
  virtual int32_t GetVertexCount() const = 0;
  virtual void SaveTo(RuZadidIzu::Mesh* message) const;

  // The mesh's own name; the registry key is longer (file base + "<" + name + ">").
  TString name;
};

// The mesh that stores geometry. Made only through the Make functions and
// Create, which refuse an index that does not name a vertex: the draw hands
// indices straight to the device, and an index past the array reads (or
// draws) memory that is not the mesh's.
class TMeshImpl : public TMesh {
 public:
  // Lit vertices get normals where they have none (GenerateNormals).
  static std::shared_ptr<TMeshImpl> Make(const TString& name, std::vector<TMeshVertex> vertices,
                                         const std::vector<uint32_t>& indices, int32_t primitive);
  static std::shared_ptr<TMeshImpl> Make(const TString& name, std::vector<TMeshColorVertex> vertices,
                                         const std::vector<uint32_t>& indices, int32_t primitive);
  // From a Mesh message of a model file, registered as baseName<name>; empty
  // for a mesh without vertices (silently), an unknown vertex type or a bad
  // index (with a log line).
  static std::shared_ptr<TMeshImpl> Create(const TString& baseName, const RuZadidIzu::Mesh& message);

  void Draw() override;
  const uint16_t* GetIndices() const override { return m_indices.data(); }
  int32_t GetIndexCount() const override { return static_cast<int32_t>(m_indices.size()); }
  TMeshVertex* GetLitVertices() override { return m_lit.empty() ? nullptr : m_lit.data(); }
  TMeshColorVertex* GetColorVertices() override { return m_colored.empty() ? nullptr : m_colored.data(); }
  int32_t GetVertexCount() const override;
  void SaveTo(RuZadidIzu::Mesh* message) const override;

  int32_t GetPrimitive() const { return m_primitive; }
  bool IsLit() const { return !m_lit.empty(); }
  const std::vector<TMeshVertex>& LitVertices() const { return m_lit; }
  const std::vector<TMeshColorVertex>& ColorVertices() const { return m_colored; }

  // Area-weighted smooth normals for the vertices of a triangle list, strip
  // or fan whose normal is exactly zero; given normals stay. Strip windows
  // are taken without alternating the winding.
  static void GenerateNormals(std::vector<TMeshVertex>& vertices, const std::vector<uint16_t>& indices,
                              int32_t primitive);

 private:
  TMeshImpl(const TString& name, std::vector<TMeshVertex> lit, std::vector<TMeshColorVertex> colored,
            std::vector<uint16_t> indices, int32_t primitive);
  // The indices cut to 16 bits, or false (and a log line) when one is at or
  // past the vertex count or above 65535.
  static bool CheckIndices(const TString& name, const std::vector<uint32_t>& indices, size_t vertexCount,
                           std::vector<uint16_t>* out);

  int32_t m_primitive;
  std::vector<TMeshVertex> m_lit;
  std::vector<TMeshColorVertex> m_colored;
  std::vector<uint16_t> m_indices;
};

}  // namespace RE50
