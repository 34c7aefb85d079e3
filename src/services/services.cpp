#include "services/services.h"

#include "platform/controls.h"
#include "platform/log.h"

namespace tw::services {

Services::Services(platform::Engine& engine) : ads(engine), engine_(engine) {
    platform::trace("REWARDED", "set up rewarded video");
}

void Services::armRateButton(platform::ClipId button) {
    platform::armButton(engine_, button, platform::PointerEventType::Press, rateAction);
}

void Services::walk_fun(platform::Engine&, const platform::PointerEvent&) {
    platform::trace("WALKTHROUGH", "walkthrough button pressed");
}

}  // namespace tw::services
