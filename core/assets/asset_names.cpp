/*
 * Splits, strips and rewrites asset names made of a file part, an optional "<" sub-asset part and
 * optional "?" options. For example, "walk<legs>?alpha" splits into "walk", "<legs>" and "?alpha".
 * Option words go through a std::set, so adding or removing words always writes them back
 * deduplicated, in set order, after a single "?".
 */
#include "core/assets/asset_names.h"

namespace RE50 {

TAssetNameParts SplitAssetName(const TString& name) {
  TAssetNameParts parts;
  parts.file = name;
  const int32_t question = name.Find('?');
  if (question >= 0) {
    parts.options = name.Substring(question);
    parts.file = name.Substring(0, question);
  }
  // The "<" is searched only before the first "?", so a "<" inside the options stays part of the
  // options.
  const int32_t angle = parts.file.Find('<');
  if (angle >= 0) {
    parts.subAsset = parts.file.Substring(angle);
    parts.file = parts.file.Substring(0, angle);
  }
  return parts;
}

TString StripAssetOptions(const TString& name) {
  const int32_t question = name.Find('?');
  return question < 0 ? name : name.Substring(0, question);
}

void ParseAssetOptions(const TString& name, TAssetOptions& options) {
  const int32_t question = name.Find('?');
  if (question < 0) {
    return;
  }
  const int32_t length = name.Length();
  int32_t position = question + 1;
  // A trailing separator adds no word: in "a?x," the position after the comma equals the length
  // and the loop ends, while "a?x,,y" yields an empty word between the commas.
  while (position < length) {
    int32_t separator = name.FindFirstOf(",?", position);
    if (separator < 0) {
      separator = length;
    }
    options.insert(name.Substring(position, separator - position));
    position = separator + 1;
  }
}

TString FormatAssetOptions(const TAssetOptions& options) {
  TString text;
  for (const TString& word : options) {
    text.Append(text.IsEmpty() ? "?" : ",");
    text.Append(word);
  }
  return text;
}

TString AddAssetOptions(const TString& name, const TString& options) {
  TAssetOptions words;
  ParseAssetOptions(name, words);
  // The options text gets a leading "?" so the same parser reads it. For example, "tex?mipmap"
  // with "alpha" gives "tex" plus both words, each once.
  ParseAssetOptions("?" + options, words);
  return StripAssetOptions(name) + FormatAssetOptions(words);
}

TString RemoveAssetOptions(const TString& name, const TString& options) {
  TAssetOptions words;
  ParseAssetOptions(name, words);
  TAssetOptions removed;
  ParseAssetOptions("?" + options, removed);
  for (const TString& word : removed) {
    words.erase(word);
  }
  return StripAssetOptions(name) + FormatAssetOptions(words);
}

}  // namespace RE50
