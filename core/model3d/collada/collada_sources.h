#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"

class TiXmlElement;

namespace RE50 {

// Values per parameter of a COLLADA type ("float3" is 3), the type compared
// without case; unknown types count 1.
int ColladaTypeSize(const TString& type);

using TColladaFloatArray = std::vector<float>;
using TColladaIntArray = std::vector<int32_t>;
using TColladaNameArray = std::vector<TString>;

// How one source's array is walked: component k of element i is the value at
// i * stride + componentOffsets[k] + offset. Every read is checked, so a
// file's indices never reach past the array.
template <class Array>
class TColladaAccessor {
 public:
  using Value = typename Array::value_type;

  TColladaAccessor() = default;
  // From an "accessor" element over the array (which may be null).
  TColladaAccessor(const TiXmlElement& accessor, std::shared_ptr<const Array> array);

  // Element i is one of the accessor's.
  bool HasElement(int64_t i) const { return i >= 0 && i < count; }
  // Component k of element i, or the empty value (0, "") when the element,
  // the component or the array position is outside.
  Value ValueAt(int64_t i, int k) const;
  // The same read, by the name used for name accessors.
  Value NameAt(int64_t i, int k) const { return ValueAt(i, k); }

  std::shared_ptr<const Array> array;
  int32_t count = 0;
  int32_t offset = 0;
  int32_t stride = 1;
  std::vector<int32_t> componentOffsets;
};

using TColladaFloatAccessor = TColladaAccessor<TColladaFloatArray>;
using TColladaIntAccessor = TColladaAccessor<TColladaIntArray>;
using TColladaNameAccessor = TColladaAccessor<TColladaNameArray>;

// The arrays and accessors of every "source" element read so far, by id.
class TColladaSources {
 public:
  // documentBytes (the length of the text the parser was given) bounds the
  // counts read from the file: together, every list the import allocates
  // before reading its values holds at most one value for each two bytes.
  explicit TColladaSources(int64_t documentBytes) : m_documentBytes(documentBytes) {}

  // Takes count values from what the document can still hold; false, with a
  // log line naming what, when it cannot hold them.
  bool ClaimValues(int64_t count, const char* what);

  // The arrays and the accessor of one "source" element; false when an array
  // or the accessor's array could not be read.
  bool ReadSource(const TiXmlElement& source);

  bool ReadFloatArray(const TiXmlElement& element, float scale);
  bool ReadIntArray(const TiXmlElement& element);
  bool ReadNameArray(const TiXmlElement& element);
  bool ReadAccessor(const TiXmlElement& source);

  std::shared_ptr<const TColladaFloatArray> FindFloatArray(const TString& id) const;
  std::shared_ptr<const TColladaIntArray> FindIntArray(const TString& id) const;
  std::shared_ptr<const TColladaNameArray> FindNameArray(const TString& id) const;
  const TColladaFloatAccessor* FindFloatAccessor(const TString& sourceId) const;
  const TColladaIntAccessor* FindIntAccessor(const TString& sourceId) const;
  const TColladaNameAccessor* FindNameAccessor(const TString& sourceId) const;

  int64_t DocumentBytes() const { return m_documentBytes; }

 private:
  template <class Array>
  bool ReadArray(const TiXmlElement& element, std::map<TString, std::shared_ptr<Array>>& arrays,
                 std::shared_ptr<const Array>& last, const char* what,
                 bool (*parse)(Array&, const char*, int32_t, float), float scale);
  void ForgetLastArrays();

  int64_t m_documentBytes;
  int64_t m_claimedValues = 0;
  std::map<TString, std::shared_ptr<TColladaIntArray>> m_intArrays;
  std::map<TString, std::shared_ptr<TColladaFloatArray>> m_floatArrays;
  std::map<TString, std::shared_ptr<TColladaNameArray>> m_nameArrays;
  std::map<TString, TColladaFloatAccessor> m_floatAccessors;
  std::map<TString, TColladaIntAccessor> m_intAccessors;
  std::map<TString, TColladaNameAccessor> m_nameAccessors;
  TString m_lastArrayId;
  std::shared_ptr<const TColladaIntArray> m_lastInt;
  std::shared_ptr<const TColladaFloatArray> m_lastFloat;
  std::shared_ptr<const TColladaNameArray> m_lastName;
};

// A reference attribute without its first character (the "#" of "#id").
TString ColladaReference(const char* text);

// The matrices of a float accessor, in the file's row order, the translation
// times scale. A stride-16 accessor without components leaves the list as it
// is. False (logged) when the count is more than the array could hold.
bool ReadAccessorMatrices(std::vector<TMat4>& list, const TColladaFloatAccessor& accessor, float scale);

}  // namespace RE50
