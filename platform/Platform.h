#pragma once
// Everything the object layer and the game call of the platform, in one include.
#include "platform/Automation.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Graphics.h"
#include "platform/Incbin.h"
#include "platform/Input.h"
#include "platform/Paths.h"
#include "platform/Pixmap.h"
#include "platform/Random.h"
#include "platform/Sound.h"
#include "platform/Stream.h"
#include "platform/Text.h"
