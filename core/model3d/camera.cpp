/*
 * Writes a camera's name and transform to its protobuf message and builds a camera back from one.
 */
#include "core/model3d/camera.h"

#include "core/model3d/file_objects.h"
#include "core/render/l3d_values.h"
#include "proto/camera.pb.h"

namespace RE50 {

void TCameraImpl::SaveTo(RuZadidIzu::Camera* message) const {
  message->set_name(name.CStr());
  Mat4ToMessage(m_transform, message->mutable_transform());
}

std::shared_ptr<TCamera> CreateCamera(const TString&, const RuZadidIzu::Camera& message) {
  auto camera = std::make_shared<TCameraImpl>(NameFromMessage(message.name()));
  // This replaces the identity matrix the camera starts with; the camera is already marked loaded
  // by its constructor.
  camera->SetTransform(Mat4FromMessage(message.transform()));
  return camera;
}

}  // namespace RE50
