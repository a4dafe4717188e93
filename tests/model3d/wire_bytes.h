#pragma once
#include <cstdint>
#include <string>

// Hand-made protocol-buffer wire bytes, for the cases where the exact
// encoding matters (wrong wire types, stray tags, groups, packed lists sent
// one by one).

namespace RE50 {

enum TWireType : uint32_t { kWireVarint = 0, kWireFixed64 = 1, kWireLength = 2, kWireStartGroup = 3,
                            kWireEndGroup = 4, kWireFixed32 = 5 };

std::string Varint(uint64_t value);
std::string Tag(uint32_t field, TWireType type);
std::string VarintField(uint32_t field, uint64_t value);
// Four bytes, little-endian.
std::string FloatBytes(float value);
std::string FloatField(uint32_t field, float value);
std::string LengthField(uint32_t field, const std::string& payload);

}  // namespace RE50
