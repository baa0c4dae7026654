// The windows sit at screen positions the program chooses, which a Wayland session does not allow:
// the program runs on X (XWayland there) unless the user asked for a platform.
#pragma once

namespace Module1 {

// Sets QT_QPA_PLATFORM to X, with Wayland as the fall-back, when it is unset or empty. Call it before
// the application object is made.
void preferX11Platform();

} // namespace Module1
