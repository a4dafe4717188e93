#pragma once
#include "platform/host/framework/host_framework.h"
#include "platform/host/instance/single_instance.h"
#include "platform/host/portal/portal_socket.h"
#include "platform/platform.h"
#include "platform/platform_service_host.h"

namespace RE50 {

// The platform object's pieces over SDL, seen only by the platform's own
// sources. Built and torn down in this order, as members of TPlatform
// would be: the service host refers to the framework.
struct TPlatform::THostParts {
  THostFramework framework;
  TSingleInstance instanceGuard;
  TPlatformServiceHost serviceHost{framework};
  // Last, so it goes first: its reader wakes the framework's loop.
  TPortalSocket portal;
};

}  // namespace RE50
