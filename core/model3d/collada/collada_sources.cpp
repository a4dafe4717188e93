/*
 * Reads COLLADA source elements into typed arrays, and the accessors that walk them, keyed by id.
 * ReadSource parses each array kind it finds through ReadArray, which first charges the declared
 * count against a budget drawn from the document's length. ReadAccessor then binds the source's
 * accessor to an array found by id, or to the array read just before. Accessors check every read,
 * and ReadAccessorMatrices turns a float accessor into matrices.
 */
#include "core/model3d/collada/collada_sources.h"

#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "core/log/log.h"
#include "core/model3d/collada/collada_parsers.h"
#include "core/model3d/collada/collada_xml.h"

namespace RE50 {

namespace {

// Built once on first use. The keys are lower case because ColladaTypeSize lowers the type before
// the lookup.
const std::map<TString, int>& TypeSizes() {
  static const std::map<TString, int> sizes = [] {
    std::map<TString, int> table;
    for (const char* type : {"bool2", "float2", "int2"}) table[type] = 2;
    for (const char* type : {"bool3", "float3", "int3"}) table[type] = 3;
    for (const char* type : {"bool4", "float4", "int4", "float2x2", "int2x2"}) table[type] = 4;
    for (const char* type : {"float2x3", "float3x2"}) table[type] = 6;
    table["float7"] = 7;
    for (const char* type : {"float2x4", "float4x2"}) table[type] = 8;
    for (const char* type : {"float3x3", "int3x3"}) table[type] = 9;
    for (const char* type : {"float3x4", "float4x3"}) table[type] = 12;
    for (const char* type : {"float4x4", "int4x4"}) table[type] = 16;
    return table;
  }();
  return sizes;
}

// The three parsers share one signature so ReadArray can take any of them as a function pointer;
// ints and names ignore the scale.
bool ParseFloats(TColladaFloatArray& list, const char* text, int32_t count, float scale) {
  return ParseFloatList(list, text, count, scale);
}
bool ParseInts(TColladaIntArray& list, const char* text, int32_t count, float) {
  return ParseIntListCounted(list, text, count);
}
bool ParseNames(TColladaNameArray& list, const char* text, int32_t count, float) {
  return ParseNameList(list, text, count);
}

template <class Array>
std::shared_ptr<const Array> Find(const std::map<TString, std::shared_ptr<Array>>& arrays, const TString& id) {
  const auto found = arrays.find(id);
  return found == arrays.end() ? nullptr : found->second;
}

// A pointer into the map. std::map nodes do not move on insert, so the pointer stays valid while
// the entry is kept.
template <class Accessor>
const Accessor* Find(const std::map<TString, Accessor>& accessors, const TString& id) {
  const auto found = accessors.find(id);
  return found == accessors.end() ? nullptr : &found->second;
}

}  // namespace

// Example: "Float4x4" lowers to float4x4 and gives 16, while "name" gives 1.
int ColladaTypeSize(const TString& type) {
  TString lower = type;
  lower.ToLower();
  const auto found = TypeSizes().find(lower);
  return found == TypeSizes().end() ? 1 : found->second;
}

// Example: "#skin-joints" gives "skin-joints". Null and empty give empty, and the first character
// is dropped whatever it is.
TString ColladaReference(const char* text) {
  const TString reference(text ? text : "");
  return reference.IsEmpty() ? reference : reference.Substring(1);
}

// ------------------------------------------------------------ TColladaAccessor

template <class Array>
TColladaAccessor<Array>::TColladaAccessor(const TiXmlElement& accessor, std::shared_ptr<const Array> values)
    : array(std::move(values)) {
  // Values outside int32 read as 0, so a count becomes empty and a stride falls back to 1.
  auto fitting = [](int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
  };
  count = fitting(ColladaIntAttribute(accessor, "count", 0));
  stride = fitting(ColladaIntAttribute(accessor, "stride", 0));
  offset = fitting(ColladaIntAttribute(accessor, "offset", 0));
  if (stride == 0) stride = 1;
  // With no elements the array is dropped, so every ValueAt gives the empty value.
  if (count == 0) {
    array.reset();
    return;
  }
  // A missing or empty array leaves no components, which also makes every read empty.
  if (!array || array->empty()) return;
  int position = 0;
  for (const TiXmlElement* param = accessor.FirstChildElement("param"); param;
       param = param->NextSiblingElement("param")) {
    const int size = ColladaTypeSize(ColladaAttribute(*param, "type"));
    // Unnamed params take their place in each element but yield no component. Example: params X,
    // unnamed and Z, all floats, give component offsets 0 and 2 and a position of 3.
    if (ColladaAttribute(*param, "name").NotEmpty()) {
      for (int i = 0; i < size; ++i) componentOffsets.push_back(position + i);
    }
    position += size;
  }
}

template <class Array>
typename TColladaAccessor<Array>::Value TColladaAccessor<Array>::ValueAt(int64_t i, int k) const {
  if (!array || !HasElement(i) || k < 0 || static_cast<size_t>(k) >= componentOffsets.size()) return Value();
  // Example: with stride 3, component offsets 0, 1, 2 and offset 0, component 1 of element 2 is
  // value 7.
  const int64_t index = i * stride + componentOffsets[static_cast<size_t>(k)] + offset;
  if (index < 0 || index >= static_cast<int64_t>(array->size())) return Value();
  return (*array)[static_cast<size_t>(index)];
}

// The template is defined in this file, so each array kind is instantiated here.
template class TColladaAccessor<TColladaFloatArray>;
template class TColladaAccessor<TColladaIntArray>;
template class TColladaAccessor<TColladaNameArray>;

// -------------------------------------------------------------- TColladaSources

bool TColladaSources::ReadSource(const TiXmlElement& source) {
  // Each array read replaces the last-read pointers, so only the kind read last remains for an
  // accessor that names its own source.
  bool result = true;
  if (const TiXmlElement* array = source.FirstChildElement("float_array")) result = ReadFloatArray(*array, 1.0f);
  if (const TiXmlElement* array = source.FirstChildElement("int_array")) result = ReadIntArray(*array) && result;
  if (const TiXmlElement* array = source.FirstChildElement("Name_array")) result = ReadNameArray(*array) && result;
  if (const TiXmlElement* array = source.FirstChildElement("IDREF_array")) result = ReadNameArray(*array) && result;
  return ReadAccessor(source) && result;
}

// One total serves every array and vcount list. Example: a 1000-byte document allows 500 values;
// once 300 are claimed, a count of 250 is refused.
bool TColladaSources::ClaimValues(int64_t count, const char* what) {
  // Each value takes at least a character and a separator.
  if (!ColladaCountFits(count, m_documentBytes / 2 - m_claimedValues, what)) return false;
  m_claimedValues += count;
  return true;
}

void TColladaSources::ForgetLastArrays() {
  m_lastInt.reset();
  m_lastFloat.reset();
  m_lastName.reset();
}

template <class Array>
bool TColladaSources::ReadArray(const TiXmlElement& element, std::map<TString, std::shared_ptr<Array>>& arrays,
                                std::shared_ptr<const Array>& last, const char* what,
                                bool (*parse)(Array&, const char*, int32_t, float), float scale) {
  const TString id = ColladaAttribute(element, "id");
  m_lastArrayId = id;
  ForgetLastArrays();
  // A repeated id reuses the first array, without claiming or parsing again.
  if (std::shared_ptr<const Array> existing = Find(arrays, id)) {
    last = existing;
    return true;
  }
  auto array = std::make_shared<Array>();
  // Stored before parsing, so an array whose parse fails is still found under its id.
  arrays[id] = array;
  last = array;
  const int64_t count = ColladaIntAttribute(element, "count", 0);
  // The count sizes the array before a value is read.
  if (!ClaimValues(count, what)) return false;
  return parse(*array, ColladaText(&element), static_cast<int32_t>(count), scale);
}

bool TColladaSources::ReadFloatArray(const TiXmlElement& element, float scale) {
  return ReadArray(element, m_floatArrays, m_lastFloat, "float_array", ParseFloats, scale);
}

bool TColladaSources::ReadIntArray(const TiXmlElement& element) {
  return ReadArray(element, m_intArrays, m_lastInt, "int_array", ParseInts, 1.0f);
}

bool TColladaSources::ReadNameArray(const TiXmlElement& element) {
  return ReadArray(element, m_nameArrays, m_lastName, "Name_array", ParseNames, 1.0f);
}

bool TColladaSources::ReadAccessor(const TiXmlElement& source) {
  const TString sourceId = ColladaAttribute(source, "id");
  // An accessor already stored under this source id is kept as it is.
  if (FindFloatAccessor(sourceId) || FindIntAccessor(sourceId) || FindNameAccessor(sourceId)) return true;
  const TiXmlElement* technique = source.FirstChildElement("technique_common");
  const TiXmlElement* accessor = technique ? technique->FirstChildElement("accessor") : nullptr;
  // A source without an accessor is not an error.
  if (accessor == nullptr) return true;
  const TString arrayId = ColladaReference(accessor->Attribute("source"));
  // An accessor that walks past its array would read zeros there: a model
  // with holes, so the source counts as broken.
  const auto keep = [&](auto& accessors, const auto& values) {
    using TAccessor = typename std::remove_reference_t<decltype(accessors)>::mapped_type;
    // Stored before the reach check, so an accessor that fails the check is still found later.
    const TAccessor& kept = accessors[sourceId] = TAccessor(*accessor, values);
    // Example: count 4, stride 3 and offset 0 reach 12 values, so over a 10-value array the source
    // fails.
    const int64_t reach = int64_t{kept.count} * kept.stride + kept.offset;
    if (kept.count <= 0 || reach <= static_cast<int64_t>(values->size())) return true;
    LogFormat("ERROR: Collada accessor of source %s reads %s values from an array of %s.", sourceId,
              TString(std::to_string(reach).c_str()), TString(std::to_string(values->size()).c_str()));
    return false;
  };
  // Arrays are looked up float first, then int, then name.
  if (auto floats = FindFloatArray(arrayId)) return keep(m_floatAccessors, floats);
  if (auto ints = FindIntArray(arrayId)) return keep(m_intAccessors, ints);
  if (auto names = FindNameArray(arrayId)) return keep(m_nameAccessors, names);
  // An array id that is neither known nor the source's own fails.
  if (!arrayId.Equals(sourceId)) return false;
  // An accessor naming its own source reads the array read last.
  const int kinds = (m_lastFloat ? 1 : 0) + (m_lastInt ? 1 : 0) + (m_lastName ? 1 : 0);
  // Zero when no array has been read yet; ReadArray leaves at most one of the three set.
  if (kinds != 1) return false;
  if (m_lastFloat) return keep(m_floatAccessors, m_lastFloat);
  if (m_lastInt) return keep(m_intAccessors, m_lastInt);
  return keep(m_nameAccessors, m_lastName);
}

std::shared_ptr<const TColladaFloatArray> TColladaSources::FindFloatArray(const TString& id) const {
  return Find(m_floatArrays, id);
}
std::shared_ptr<const TColladaIntArray> TColladaSources::FindIntArray(const TString& id) const {
  return Find(m_intArrays, id);
}
std::shared_ptr<const TColladaNameArray> TColladaSources::FindNameArray(const TString& id) const {
  return Find(m_nameArrays, id);
}
const TColladaFloatAccessor* TColladaSources::FindFloatAccessor(const TString& sourceId) const {
  return Find(m_floatAccessors, sourceId);
}
const TColladaIntAccessor* TColladaSources::FindIntAccessor(const TString& sourceId) const {
  return Find(m_intAccessors, sourceId);
}
const TColladaNameAccessor* TColladaSources::FindNameAccessor(const TString& sourceId) const {
  return Find(m_nameAccessors, sourceId);
}

// -------------------------------------------------------------- matrices

bool ReadAccessorMatrices(std::vector<TMat4>& list, const TColladaFloatAccessor& accessor, float scale) {
  if (accessor.stride == 16 && accessor.componentOffsets.empty()) return true;
  // Each matrix needs at least one value of the array.
  const size_t values = accessor.array ? accessor.array->size() : 0;
  // This bounds the list allocated below by the size of the array the document held.
  if (accessor.count < 0 || static_cast<size_t>(accessor.count) > values) {
    LogFormat("ERROR: Collada accessor of %s matrices reads past its array.",
              TString(std::to_string(accessor.count).c_str()));
    return false;
  }
  list.assign(static_cast<size_t>(accessor.count), TMat4());
  for (int32_t i = 0; i < accessor.count; ++i) {
    list[static_cast<size_t>(i)] = ColladaRowMatrix([&](int k) { return accessor.ValueAt(i, k); }, scale);
  }
  return true;
}

}  // namespace RE50
