#pragma once
// What the mutation loops and the fuzz targets feed to the engine string's
// ways in from outside, one input at a time.
#include <string>

namespace RE50 {

// Makes a string of the bytes and searches, cuts and changes it at places
// chosen from the bytes themselves. False when a record's counts ever
// disagree with its bytes.
bool FeedString(const std::string& input);

// Formats typed values into the bytes taken as a template. False when the
// result's counts disagree with its bytes or it is longer than capped specs
// allow.
bool FeedFormat(const std::string& input);

}  // namespace RE50
