#pragma once

#include "instrument/ConfigTypes.h"
#include "instrument/testkit/RecordBuilder.h"
#include "link/LinkMessages.h"
#include "link/QzComm.h"
#include "platform/Clock.h"
#include "platform/MessageTarget.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace devlink::testkit {

using Bytes = std::vector<uint8_t>;

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A profile of three beams and one cell (id 0x20), `tag` in its payload.
inline Bytes Profile(uint8_t tag = 1)
{
    return ::testkit::RecordBuilder(0x20).TotalSize(130).At(20, tag).Build();
}

// The link with the members a test sets by hand.
class CTestLink : public CQzComm {
public:
    using CQzComm::m_currentData;
    using CQzComm::m_sensorData;
    using CQzComm::m_waveData;
    void SetType(int type)
    {
        m_instrumentType = type;
        m_conf.SetInstrumentType(type);
    }
};

// A link of the given type with a message queue, a pinned clock and its
// records set up for three beams and one cell; the reader runs by hand.
struct OnlineLink {
    explicit OnlineLink(int type = instrument::kTypeQuorvel, uint32_t startTick = 1000)
    {
        clock.Advance(startTick);
        link.SetClock(&clock);
        link.SetTarget(&queue);
        link.SetType(type);
        link.m_currentData.m_instrumentType = type;
        link.m_sensorData.m_instrumentType = type;
    }

    // Feeds the stream in chunks of `chunk` bytes.
    void Feed(const Bytes& stream, size_t chunk)
    {
        for (size_t at = 0; at < stream.size(); at += chunk)
            link.ProcessReceived(stream.data() + at, std::min(chunk, stream.size() - at), nullptr);
    }

    // The messages posted so far, in order.
    std::vector<platform::Message> Messages()
    {
        std::vector<platform::Message> all;
        queue.DispatchPending([&](const platform::Message& m) {
            all.push_back(m);
            return intptr_t{0};
        });
        return all;
    }

    platform::ManualClock clock;
    platform::MessageQueue queue;
    CTestLink link;
};

// What the reader announced: record ids and comm errors in order, as
// "R20" and "E1".
inline std::vector<std::string> Announced(const std::vector<platform::Message>& messages)
{
    std::vector<std::string> out;
    for (const auto& m : messages) {
        char text[16];
        if (m.id == WM_RECORD_ARRIVED)
            std::snprintf(text, sizeof text, "R%02X", static_cast<unsigned>(m.wParam));
        else if (m.id == WM_COMM_ERROR)
            std::snprintf(text, sizeof text, "E%d", static_cast<int>(m.lParam));
        else
            continue;
        out.push_back(text);
    }
    return out;
}

} // namespace devlink::testkit
