/*
 * Builds dated screenshot file names under the screenshot folder and saves the whole window as a
 * PNG.
 */
#include "src/screenshot.h"

#include "platform/Platform.h"
#include "src/game.h"

std::string ScreenShotFileName(const std::string& date, const std::string& time) {
    // Blanks in the date and colons in the time become dashes, so the file name holds no colon.
    return DEFS::STR_ScreenShotDir + platform::Replace(date, " ", "-") + " " + platform::Replace(time, ":", "-") +
           ".png";
}

std::string ScreenShotFileName() {
    return ScreenShotFileName(platform::CurrentDate("%d %b %Y"), platform::CurrentTime());
}

std::string SaveRawScreenshot(const std::string& name) {
    // Alpha blending is set before the grab and stays set for whatever draws next.
    platform::SetBlend(platform::ALPHABLEND);
    platform::CreateDir(DEFS::STR_ScreenShotDir, true);
    platform::PixmapPtr shot = platform::GrabPixmap(0, 0, platform::GraphicsWidth(), platform::GraphicsHeight());
    // A failed grab and a failed save both give the same error line, and the file name is also
    // logged.
    if (!shot || !platform::SavePixmapPNG(shot, name, 9)) {
        platform::DebugLog("The raw screenshot could not be saved: " + name);
        return "Error: Could not save raw screenshot to: '" + name + "'";
    }
    return "Saved raw screenshot to: '" + name + "'";
}
