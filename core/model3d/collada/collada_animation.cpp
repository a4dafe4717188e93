/*
 * Turns COLLADA animation libraries into skeletal animations. The direct animation children of one
 * library add channels to a shared list, and a non-empty list becomes one animation named
 * "animation". A channel is kept only if it animates a node's whole transform matrix. It finds its
 * sampler, reads key times and matrices through the shared source table, and splits every key
 * matrix into rotation, translation and scale. Sources are read before channels because the
 * samplers' inputs look them up by id.
 */
#include <tinyxml.h>

#include <cmath>

#include "core/log/log.h"
#include "core/model3d/collada/collada_importer.h"
#include "core/model3d/collada/collada_xml.h"
#include "core/model3d/skeletal_animation.h"

namespace RE50 {

namespace {

// The node a channel animates: the target's text before "/transform" (or,
// without one, "/matrix"); empty for any other target, or one that selects
// single elements with "(".
TString ChannelNodeId(const TString& target) {
  // Example: "Bone1/transform" gives "Bone1", and "Bone1/matrix(0)(3)" gives empty because a "("
  // follows the match.
  int32_t h = target.FindString("/transform");
  if (h < 0) h = target.FindString("/matrix");
  if (h < 0) return TString();
  if (target.Substring(h).Find('(') >= 0) return TString();
  return target.Substring(0, h);
}

// Splits a key matrix (the column convention, as the file writes it) into
// translation, per-axis scale and rotation.
void DecomposeKey(TMat4 m, TVec4& rotation, TVec3& translation, TVec3& scale) {
  translation = TVec3(m.rows[0].w, m.rows[1].w, m.rows[2].w);
  m.rows[0].w = m.rows[1].w = m.rows[2].w = 0.0f;
  // Each column also takes row 3's element. For example, a column of (2, 0, 0, 0) gives a length
  // of 2, so scale.x is 2 and the column becomes (1, 0, 0, 0).
  float* columns[3][4] = {{&m.rows[0].x, &m.rows[1].x, &m.rows[2].x, &m.rows[3].x},
                          {&m.rows[0].y, &m.rows[1].y, &m.rows[2].y, &m.rows[3].y},
                          {&m.rows[0].z, &m.rows[1].z, &m.rows[2].z, &m.rows[3].z}};
  float lengths[3];
  for (int c = 0; c < 3; ++c) {
    float squared = 0.0f;
    for (float* element : columns[c]) squared += *element * *element;
    lengths[c] = std::sqrt(squared);
    // A zero-length column is left as it is and gives a scale of 0 instead of dividing by zero.
    if (lengths[c] != 0.0f) {
      for (float* element : columns[c]) *element /= lengths[c];
    }
  }
  scale = TVec3(lengths[0], lengths[1], lengths[2]);
  // The rotation is read from the unit-length columns and normalised again, so each key holds a
  // unit quaternion.
  rotation = QuatFromMatrix(m);
  rotation.Normalize();
}

}  // namespace

bool TColladaImporter::ReadAnimationLibraries() {
  bool result = true;
  for (const TiXmlElement* library = m_root.FirstChildElement("library_animations"); library;
       library = library->NextSiblingElement("library_animations")) {
    // The read runs before the && so that a failed library does not stop the later ones; once any
    // library fails, result stays false.
    result = ReadAnimationLibrary(*library) && result;
  }
  return result;
}

bool TColladaImporter::ReadAnimationLibrary(const TiXmlElement& library) {
  std::vector<TAnimationChannel> channels;
  float duration = 0.0f;
  bool result = true;
  // Only direct children: an animation nested in another is not read.
  for (const TiXmlElement* animation = library.FirstChildElement("animation"); animation;
       animation = animation->NextSiblingElement("animation")) {
    result = ReadAnimation(*animation, channels, duration) && result;
  }
  // All of a library's animations share one animation; a library with no usable channel adds
  // nothing.
  if (!channels.empty()) animations.PushBack(std::make_shared<TSkeletalAnimation>("animation", channels, duration));
  return result;
}

bool TColladaImporter::ReadAnimation(const TiXmlElement& animation, std::vector<TAnimationChannel>& channels,
                                     float& duration) {
  bool result = true;
  for (const TiXmlElement* source = animation.FirstChildElement("source"); source;
       source = source->NextSiblingElement("source")) {
    result = m_sources.ReadSource(*source) && result;
  }
  for (const TiXmlElement* channel = animation.FirstChildElement("channel"); channel;
       channel = channel->NextSiblingElement("channel")) {
    const TString samplerId = ColladaReference(channel->Attribute("source"));
    const TString nodeId = ChannelNodeId(ColladaAttribute(*channel, "target"));
    if (nodeId.IsEmpty()) continue;
    // Only this animation element's samplers are searched, matched by id against the channel's
    // source.
    const TiXmlElement* sampler = animation.FirstChildElement("sampler");
    while (sampler != nullptr && ColladaAttribute(*sampler, "id").Differs(samplerId)) {
      sampler = sampler->NextSiblingElement("sampler");
    }
    if (sampler == nullptr) continue;
    const TColladaFloatAccessor* times = nullptr;
    const TColladaFloatAccessor* values = nullptr;
    for (const TiXmlElement* input = sampler->FirstChildElement("input"); input;
         input = input->NextSiblingElement("input")) {
      const TString semantic = ColladaAttribute(*input, "semantic");
      const TString source = ColladaReference(input->Attribute("source"));
      if (semantic.Equals("INPUT")) times = m_sources.FindFloatAccessor(source);
      if (semantic.Equals("OUTPUT")) values = m_sources.FindFloatAccessor(source);
    }
    // A sampler without both an INPUT and an OUTPUT accessor drops the channel without a log line.
    if (times == nullptr || values == nullptr) continue;
    const int32_t keys = times->count;
    std::vector<TMat4> matrices;
    // A channel needs a time and one matrix per time; anything less would
    // read past the file's data.
    if (keys <= 0 || !ReadAccessorMatrices(matrices, *values, m_unit) || matrices.size() < static_cast<size_t>(keys)) {
      LogFormat("ERROR: Collada channel %s has no key matrix for every time; it is skipped.", samplerId);
      continue;
    }
    // The last key's time is the channel's end. For example, times of 0, 0.5 and 1.25 raise the
    // duration to 1.25 unless another channel already ends later.
    duration = std::fmax(duration, times->ValueAt(keys - 1, 0));
    TAnimationChannel made(nodeId);
    // Only the first keys matrices are used when the accessor holds more.
    made.rotations.resize(static_cast<size_t>(keys));
    made.translations.resize(static_cast<size_t>(keys));
    made.scales.resize(static_cast<size_t>(keys));
    for (size_t i = 0; i < made.rotations.size(); ++i) {
      DecomposeKey(matrices[i], made.rotations[i], made.translations[i], made.scales[i]);
    }
    channels.push_back(std::move(made));
  }
  return result;
}

}  // namespace RE50
