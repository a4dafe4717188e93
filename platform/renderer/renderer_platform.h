#pragma once

namespace RE50 {

class TPlatform;

// Plugs the renderer into the platform: the device callbacks make and free
// the OpenGL device and tell the back end; the display, cursor, option and
// lock hooks reach the renderer; the back end reads the letterbox, the
// viewport scale and the pointer from the platform. Call once the renderer
// and the platform exist, before the first display mode is set.
void ConnectRendererToPlatform(TPlatform& platform);
// Unplugs it again: every platform hook ConnectRendererToPlatform filled is
// emptied, so that no device event or option reaches (or makes again) a
// renderer that is going away. The platform's other hooks stay.
void DisconnectRendererFromPlatform(TPlatform& platform);

}  // namespace RE50
