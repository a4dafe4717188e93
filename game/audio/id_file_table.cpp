/*
 * Builds the id tables from XML data files: each entry either becomes an alias or appends its
 * children's file names, and later files add to what earlier ones gave. Resolve follows aliases up
 * to a step limit and logs an overlong chain only once per id. ChooseFile picks among an id's own
 * files using the random source, which a test can replace.
 */
#include "game/audio/id_file_table.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>

#include "core/files/xml_document.h"
#include "core/log/log.h"
#include "game/data/data_file.h"

using RE50::TString;

// The source is held as a std::function, so SetRandomSource can put in another.
TIdFileTable::TIdFileTable() : random_([] { return std::rand(); }) {}

void TIdFileTable::ReadEntry(const TiXmlElement& entry) {
  const TString id = AttributeText(entry, "id");
  if (id.IsEmpty()) {
    return;
  }
  const TString alias = AttributeText(entry, "alias");
  if (alias.NotEmpty()) {
    // A later alias replaces an earlier one for the same id, but files already read for that id
    // stay, so HasFiles and IsAlias can both be true.
    aliases_[id] = alias;
    return;
  }
  for (const TiXmlElement* child = entry.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const TString file = AttributeText(*child, "file");
    if (file.NotEmpty()) {
      // files_[id] creates the id's list on first use; an entry whose children name no file leaves
      // the id out of files_, so HasFiles stays false for it.
      files_[id].push_back(file);
    }
  }
}

void TIdFileTable::ReadSoundFile(const TString& fileName) {
  TiXmlDocument document;
  const TiXmlElement* root = LoadDataRoot(document, fileName, "sounds");
  // A missing root makes the loop start at null, which leaves the table untouched.
  for (const TiXmlElement* entry = root != nullptr ? root->FirstChildElement() : nullptr; entry != nullptr;
       entry = entry->NextSiblingElement()) {
    ReadEntry(*entry);
  }
}

void TIdFileTable::ReadMusicFile(const TString& fileName) {
  TiXmlDocument document;
  const TiXmlElement* root = LoadDataRoot(document, fileName, "music");
  const TiXmlElement* first = root != nullptr ? root->FirstChildElement() : nullptr;
  if (first == nullptr) {
    return;
  }
  // The first child is read whatever its tag; the following siblings are read only when tagged
  // "key".
  ReadEntry(*first);
  for (const TiXmlElement* entry = first->NextSiblingElement("key"); entry != nullptr;
       entry = entry->NextSiblingElement("key")) {
    ReadEntry(*entry);
  }
}

TString TIdFileTable::Resolve(const TString& id, const char* kind) const {
  TString current = id;
  // Example with kMaxAliasSteps 8: for A->B->C, two steps return C, and a chain of exactly eight
  // aliases still resolves. A cycle A->B->A follows eight aliases; the ninth lookup still finds
  // one and breaks out.
  for (int followed = 0;; ++followed) {
    auto alias = aliases_.find(current);
    if (alias == aliases_.end()) {
      return current;
    }
    if (followed == kMaxAliasSteps) {
      break;
    }
    current = alias->second;
  }
  // insert reports true only the first time an id is added, so each id is logged once;
  // reportedChains_ is mutable so that this const lookup can record it.
  if (reportedChains_.insert(id).second) {
    RE50::LogWrite(TString::Format("ERROR: %s id %s: its aliases go on past %d steps (a cycle?); it is not played",
                                   kind, id.CStr(), kMaxAliasSteps));
  }
  return TString();
}

size_t TIdFileTable::ChoiceIndex(int r, size_t n) {
  const int64_t next = static_cast<int64_t>(r) + 1;
  const int64_t count = static_cast<int64_t>(n);
  // The double modulo keeps the result in 0..n-1 even for a negative r. Examples: r = -2, n = 3
  // gives -1 % 3 = -1, then (-1 + 3) % 3 = 2; r = INT_MAX, n = 3 gives 2147483648 % 3 = 2.
  return static_cast<size_t>(((next % count) + count) % count);
}

TString TIdFileTable::ChooseFile(const TString& id) {
  auto found = files_.find(id);
  if (found == files_.end() || found->second.empty()) {
    return TString();
  }
  // n is above 0 here, because an empty list returned earlier.
  return found->second[ChoiceIndex(random_(), found->second.size())];
}
