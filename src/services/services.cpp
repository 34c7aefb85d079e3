/*
 * Builds the ad calls on the engine and has rate buttons run ads.h's rateAction on press.
 */
#include "services/services.h"

#include "platform/engine/controls.h"

namespace tw::services {

Services::Services(platform::Engine& engine) : ads(engine), engine_(engine) {}

void Services::armRateButton(platform::ClipId button) {
    platform::armButton(engine_, button, platform::PointerEventType::Press, rateAction);
}

}  // namespace tw::services
