// The local stand-ins of the outside services (outside.h), as the application gives them to
// each boot: the rewarded video and the video service whose player shows the films of the
// game module's catalogue (film.h).
#pragma once

#include "platform/app.h"
#include "platform/outside.h"

namespace tw::platform {

/// The stand-ins, behaving as the app's options say. The app must outlive them.
Outside standIns(const App& app);

}  // namespace tw::platform
