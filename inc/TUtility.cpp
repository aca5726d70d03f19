/*
 * Easing step: 10 towards 20 at rate 0.25 gives 12.5.
 */
#include "inc/TUtility.h"

float TUtility::UpdateValue(float Current, float destination, float rate) {
    return Current + (destination - Current) * rate;
}
