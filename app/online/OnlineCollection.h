#pragma once

#include "base/SystemTime.h"

namespace app {

// The running collection's start, held by the document for the data views:
// the PC's local time and the instrument's clock, each marked valid or not.
class COnlineCollection {
public:
    // The delayed steps of a start, each a single-shot timer of the window
    // that Stop cancels.
    static constexpr int kTaskAutoRecording = 1, kTaskCompanionStart = 2;

    // The start command goes out at the PC's `localTime`; the instrument's
    // clock was read just before it, and a failed read (0) is no time at all.
    void Started(double instrumentClock, double localTime)
    {
        m_instrumentStart = base::OleDateTime{instrumentClock, instrumentClock != 0.0};
        m_collectionStart = base::OleDateTime{localTime, true};
    }

    base::OleDateTime m_collectionStart{0.0, false};
    base::OleDateTime m_instrumentStart{0.0, false};
};

} // namespace app
