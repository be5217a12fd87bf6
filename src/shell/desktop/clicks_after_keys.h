// A click on the page never overtakes the keys typed before it. WebKit hands the page one key at
// a time, each once the page is done with the one before, and the pointer's buttons on a queue of
// their own beside them: when the page falls behind a fast typist, a click on a button that takes
// a field's text (a commit, a message's send) would reach the page before the last keys reach the
// field, and act on part of the text. The view's key presses are counted here, the page counts the
// keys it is handed (keys_seen_script), and a button press or release that comes while the page
// has seen fewer keys than were sent before it is held, with the button events after it, and
// handed to the view in their order once the page has seen those keys. Keys that reach the page
// other than through the window (a test driver's synthetic ones) make the page count ahead of the
// window, and a click after them waits for that many keys fewer.
#pragma once

#include <string_view>

#include <webkit2/webkit2.h>

namespace korvane {

// The page's part: a count of the trusted keydown events the page was handed, which the host
// reads. It belongs to the script the page finds before its own scripts run.
std::string_view keys_seen_script();

// Holds the view's button events behind the keys sent before them, for the view's life.
void hold_clicks_behind_keys(WebKitWebView* view);

}  // namespace korvane
