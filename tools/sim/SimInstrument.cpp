/*
 * Plays an instrument on a serial line: bytes go in with their arrival time, and replies wait in a
 * queue until they are due. Each byte passes the stall, sleep and wake-up checks, then a parser
 * that sorts it into image data, command payload, soft break or two-byte command word. A complete
 * command is answered by a canned reply, a refusal or its handler from the table, all working on
 * one shared core state. Silence also carries meaning, so both the receiving and the sending side
 * first close whatever a pause has ended. Public methods take the mutex, and private ones expect
 * it held.
 */
#include "tools/sim/SimInstrument.h"

#include <algorithm>

namespace sim {

using namespace devlink::protocol;

namespace {

std::vector<uint8_t> Text(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Reads the difference as signed, so the order holds when the 32-bit clock wraps, as long as the
// two times lie less than 2^31 ms apart.
bool IsDue(uint32_t time, uint32_t now)
{
    return static_cast<int32_t>(now - time) >= 0;
}

} // namespace

// Puts one chunk in the queue after applying the line faults. Dropped bytes use up the budget too:
// with budget 5, drop 2 and corrupt 1, "ABCDEFGH" loses A and B, sends C inverted, then D and E,
// and stops. A budget below zero is never counted down and so sets no limit. The chunk is queued
// even if no byte is left in it.
void CSimCore::Send(std::vector<uint8_t> bytes)
{
    std::vector<uint8_t> sent;
    sent.reserve(bytes.size());
    for (uint8_t b : bytes) {
        if (sendBudget == 0)
            break; // the line is dead
        if (sendBudget > 0)
            --sendBudget;
        if (drop > 0) {
            --drop;
            continue;
        }
        if (corrupt > 0) {
            --corrupt;
            b ^= 0xFF;
        }
        sent.push_back(b);
    }
    // The stamp uses the core's `now`, so callers must set that before they run a handler or send
    // a reply.
    out.push_back({now + delay, std::move(sent)});
}

void CSimCore::Ack(std::vector<uint8_t> data)
{
    data.push_back(kAck);
    data.push_back(kAck);
    Send(std::move(data));
}

void CSimCore::Nak()
{
    Send({kNak, kNak});
}

CSimInstrument::CSimInstrument(ProtocolConstants constants)
{
    m_core.constants = std::move(constants);
    m_core.image = DefaultImage();
}

bool CSimInstrument::TakeGuardOption(const std::string& option, std::string& expected)
{
    const size_t equals = option.find('=');
    const std::string key = option.substr(0, equals);
    // Without an equals sign the whole option is the key and the value is empty. Only the first
    // sign splits, so a value may contain more of them.
    const std::string value = equals == std::string::npos ? std::string() : option.substr(equals + 1);
    std::lock_guard lock(m_mutex);
    if (devlink::protocol::SetGuardValue(m_core.constants, key, value))
        return true;
    // A key that has a form was known but came with a bad value; an empty form leads to the list
    // of keys instead.
    const std::string form = devlink::protocol::GuardValueForm(key);
    if (!form.empty()) {
        expected = key + "=" + form;
        return false;
    }
    expected = "one of";
    for (const char* name : devlink::protocol::kGuardKeys)
        expected += std::string(" ") + name;
    expected += " as the key";
    return false;
}

void CSimInstrument::Wake(uint32_t now)
{
    m_sleeping = false;
    m_waking = true;
    m_wokenAt = now;
    // Queued directly and not through Send, so the reply delay and the line faults leave this text
    // alone.
    m_core.out.push_back({now + kWakeupMs, Text(kWakeupText)});
}

void CSimInstrument::Receive(const uint8_t* bytes, size_t count, uint32_t now)
{
    std::lock_guard lock(m_mutex);
    // Closed before the new bytes are looked at, or the first byte of the next command would be
    // added to a payload that silence had already ended.
    EndQuietPayload(now);
    EndQuietImage(m_core, now);
    for (size_t i = 0; i < count; ++i) {
        // Recorded ahead of the checks, so the log also holds bytes lost to a stall, sleep or
        // start-up.
        m_heard.push_back({bytes[i], now});
        if (m_stall)
            continue;
        if (m_sleeping) {
            // the bytes that wake it are lost while it starts up
            Wake(now);
            continue;
        }
        if (m_waking) {
            // Woken at 5000, it loses a byte at 5099 and parses one at 5100. The rest of the batch
            // that woke it has the same time and is lost as well.
            if (!IsDue(m_wokenAt + kWakeupMs, now))
                continue;
            m_waking = false;
        }
        Parse(bytes[i], now);
    }
}

// Collects bytes for the pending command and answers once none are missing. After too long a gap
// the command is given up and false is returned, so Parse reads this byte as the start of
// something new.
bool CSimInstrument::TakePayload(uint8_t byte, uint32_t now)
{
    if (m_pending == nullptr)
        return false;
    if (now - m_partialAt > kPartialCommandMs) {
        m_pending = nullptr; // the rest never came
        return false;
    }
    m_partialAt = now;
    m_payload.push_back(byte);
    // A command with a `more` function works out from the bytes so far how many are still to come;
    // the others have a fixed length. The subtraction cannot go below zero, because the command
    // stops pending when it reaches zero.
    const size_t missing = m_pending->more ? m_pending->more(m_core, m_payload) : m_pending->payload - m_payload.size();
    if (missing == 0) {
        const SimCommand* command = m_pending;
        m_pending = nullptr;
        m_core.now = now;
        // A canned reply wins over refusal and handler, but is sent only after the whole payload
        // was taken, so that payload bytes are not read as commands.
        if (const auto it = m_replies.find(m_pendingWord); it != m_replies.end())
            m_core.Send(it->second);
        else if ((m_core.state == kStateBootLoader && !command->bootLoader) || RefusedUnconfirmed(m_pendingWord))
            m_core.Nak();
        else
            command->answer(m_core, m_payload);
    }
    return true;
}

void CSimInstrument::EndQuietPayload(uint32_t now)
{
    if (m_pending == nullptr || !m_pending->more || now - m_partialAt <= kPayloadQuietMs)
        return;
    // Only a payload whose length is still open may end by silence. One that knows how many bytes
    // it lacks keeps waiting, up to the longer limit in TakePayload.
    if (m_pending->more(m_core, m_payload) != kPayloadUntilQuiet)
        return;
    const SimCommand* command = m_pending;
    m_pending = nullptr;
    m_core.now = now;
    command->answer(m_core, m_payload);
}

// The order of the tests matters. Image and payload bytes are taken first because they may contain
// '@' or any other value, and breaks are looked for before the measuring check so that a measuring
// instrument can still be interrupted.
void CSimInstrument::Parse(uint8_t byte, uint32_t now)
{
    if (m_core.boot.receiving) {
        if (!TakeImageByte(m_core, byte, now)) {
            m_inBreak = true; // the soft break that ended the transfer
            // Leaves the parser as if the run of '@' had just been heard, so the confirmation text
            // that follows completes the break.
            m_confirmPos = 0;
            m_partial.clear();
        }
        return;
    }
    if (TakePayload(byte, now))
        return;
    if (!m_partial.empty() && now - m_partialAt > kPartialCommandMs)
        m_partial.clear();
    const std::string& confirm = m_core.constants.softBreakConfirm;
    if (byte == '@') {
        // Extra '@' do no harm: the count stays at six or above until another byte arrives, and
        // each one starts the confirmation afresh.
        if (++m_atCount >= 6) {
            m_inBreak = true;
            m_confirmPos = 0;
        }
        m_partial.clear();
        return;
    }
    m_atCount = 0;
    if (m_inBreak) {
        if (m_confirmPos < confirm.size() && byte == static_cast<uint8_t>(confirm[m_confirmPos])) {
            if (++m_confirmPos == confirm.size()) {
                m_inBreak = false;
                AnswerBreak(now);
            }
            return;
        }
        // A byte that does not fit the confirmation ends the break and is then read as a normal
        // command byte; those matched before it are gone.
        m_inBreak = false;
    }
    if (m_core.state == kStateMeasuring)
        return; // a measuring instrument hears only breaks
    m_partialAt = now;
    m_partial.push_back(byte);
    if (m_partial.size() == 2) {
        // The low byte comes first: 'M' (0x4D) and then 'C' (0x43) give 0x434D.
        const uint16_t word = static_cast<uint16_t>(m_partial[0] | m_partial[1] << 8);
        m_partial.clear();
        const auto it = m_commands.find(word);
        if (it != m_commands.end() && (it->second.payload > 0 || it->second.more)) {
            // Points into m_commands, which is const and so keeps its entries in place for the
            // life of the object.
            m_pending = &it->second;
            m_pendingWord = word;
            m_payload.clear();
            // Asked with an empty payload, `more` may say that nothing is to come. The command is
            // then answered at once, as waiting would swallow the next one.
            if (!it->second.more || it->second.more(m_core, m_payload) != 0)
                return;
            m_pending = nullptr;
        }
        Answer(word, {}, now);
    }
}

void CSimInstrument::Answer(uint16_t word, const std::vector<uint8_t>& payload, uint32_t now)
{
    m_core.now = now;
    if (const auto it = m_replies.find(word); it != m_replies.end()) {
        m_core.Send(it->second);
        return;
    }
    const auto it = m_commands.find(word);
    // The table lookup comes first, since the second test reads through the iterator. An unknown
    // word gets a Nak in any state.
    if (it == m_commands.end() || (m_core.state == kStateBootLoader && !it->second.bootLoader) ||
        RefusedUnconfirmed(word))
        m_core.Nak();
    else
        it->second.answer(m_core, payload);
}

void CSimInstrument::AnswerBreak(uint32_t now)
{
    // An ignored break is not counted either and leaves state and pending payload untouched.
    if (m_ignoreBreaks || m_stall)
        return;
    ++m_breaks;
    // A line BREAK can arrive in the middle of a payload; the command is dropped so that later
    // bytes are not added to it.
    m_pending = nullptr;
    m_core.now = now;
    if (m_core.state == kStateBootLoader) {
        m_core.Ack(Text("\r\nBoot loader mode"));
        return;
    }
    // whatever it did, it waits for "MC", "RM" or "CO"
    m_core.state = kStateConfirmation;
    m_core.Ack(Text("\r\nConfirm:"));
}

// False outside the confirmation state. Within it the listed words pass, among them the state
// query, and the callers answer others with a Nak.
bool CSimInstrument::RefusedUnconfirmed(uint16_t word) const
{
    return m_core.state == kStateConfirmation && word != kCmdGetState && word != kCmdCommandMode &&
           word != kCmdDataRetrievalMode && word != Word("CO");
}

void CSimInstrument::LineBreak(uint32_t now)
{
    std::lock_guard lock(m_mutex);
    if (m_stall)
        return;
    if (m_sleeping) {
        Wake(now);
        return;
    }
    AnswerBreak(now);
}

std::vector<uint8_t> CSimInstrument::TakeDue(uint32_t now)
{
    std::lock_guard lock(m_mutex);
    EndQuietPayload(now);
    EndQuietImage(m_core, now);
    // Runs before the queue is emptied, so what these three steps add can leave in this same call
    // if it is already due.
    StreamMeasurements(m_core, now);
    std::vector<uint8_t> due;
    auto& out = m_core.out;
    if (m_core.pace) {
        TakePaced(due, now);
    } else {
        while (!out.empty() && IsDue(out.front().time, now)) {
            due.insert(due.end(), out.front().bytes.begin(), out.front().bytes.end());
            out.pop_front();
        }
    }
    // a new rate counts a while after the acknowledge at the old one has
    // left, as the link waits before it follows
    if (m_core.nextBaud != 0 && out.empty()) {
        // The wait starts at the first call that finds the queue empty, not when the command came.
        // Seen empty at 2000 with no special wait, the new rate counts from the first call at or
        // after 2400.
        if (!m_baudSwitchPending) {
            m_baudSwitchPending = true;
            m_baudSwitchAt = now + (m_core.nextBaudSwitchMs ? m_core.nextBaudSwitchMs : kBaudSwitchMs);
        } else if (IsDue(m_baudSwitchAt, now)) {
            m_baudSwitchPending = false;
            m_core.baud = m_core.nextBaud;
            m_core.nextBaud = 0;
            m_core.nextBaudSwitchMs = 0;
            ++m_baudChanges;
        }
    }
    m_said.insert(m_said.end(), due.begin(), due.end());
    return due;
}

// Hands out only the whole bytes the line had time for. At 9600 baud a byte takes 10000 / 9600 =
// 1.04 ms; for a chunk due at 1000 and now 1010 there is room for 9.6, so 9 bytes go and the line
// is free at 1009.375. The unused fraction counts in the next call.
void CSimInstrument::TakePaced(std::vector<uint8_t>& due, uint32_t now)
{
    auto& out = m_core.out;
    const double msPerByte = 10000.0 / std::max<uint32_t>(m_core.baud, 1);
    while (!out.empty() && IsDue(out.front().time, now)) {
        auto& front = out.front().bytes;
        // Time the line stood idle before the chunk was due must not count as room, or a burst
        // would leave at once.
        m_lineFreeAt = std::max(m_lineFreeAt, static_cast<double>(out.front().time));
        const double room = (static_cast<double>(now) - m_lineFreeAt) / msPerByte;
        const size_t n = std::min(front.size(), room > 0 ? static_cast<size_t>(room) : size_t{0});
        due.insert(due.end(), front.begin(), front.begin() + static_cast<std::ptrdiff_t>(n));
        front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(n));
        m_lineFreeAt += static_cast<double>(n) * msPerByte;
        // The line is full, so later chunks wait behind the rest of this one.
        if (!front.empty())
            break;
        out.pop_front();
    }
}

bool CSimInstrument::HasOutput() const
{
    std::lock_guard lock(m_mutex);
    return !m_core.out.empty();
}

void CSimInstrument::SetState(int16_t state)
{
    std::lock_guard lock(m_mutex);
    m_core.state = state;
}

int16_t CSimInstrument::GetState() const
{
    std::lock_guard lock(m_mutex);
    return m_core.state;
}

void CSimInstrument::SetBaud(uint32_t baud)
{
    std::lock_guard lock(m_mutex);
    m_core.baud = baud;
    // Counts as a change even if the rate is the same as before.
    ++m_baudChanges;
}

bool CSimInstrument::BaudChangedSince(uint32_t& seen, uint32_t& baud) const
{
    std::lock_guard lock(m_mutex);
    // Filled in even when the answer is false. Several changes between two calls are reported as
    // one, with the latest rate.
    baud = m_core.baud;
    if (seen == m_baudChanges)
        return false;
    seen = m_baudChanges;
    return true;
}

uint32_t CSimInstrument::GetBaud() const
{
    std::lock_guard lock(m_mutex);
    return m_core.baud;
}

void CSimInstrument::SetSleeping(bool sleeping)
{
    std::lock_guard lock(m_mutex);
    m_sleeping = sleeping;
}

bool CSimInstrument::IsSleeping() const
{
    std::lock_guard lock(m_mutex);
    return m_sleeping;
}

void CSimInstrument::SetClock(const platform::CivilTime& time)
{
    std::lock_guard lock(m_mutex);
    m_core.clock = time;
}

platform::CivilTime CSimInstrument::GetClock() const
{
    std::lock_guard lock(m_mutex);
    return m_core.clock;
}

namespace {

// The image's block of an id, with its size; null for an unknown id.
uint8_t* BlockOf(instrument::CQzConf& image, uint8_t id, size_t& size)
{
    switch (id) {
    case instrument::kHardwareConfigId:
    case instrument::kHardwareConfigAltId:
        size = image.Hardware().size();
        return image.Hardware().data();
    case instrument::kHeadConfigId:
        size = image.Head().size();
        return image.Head().data();
    case instrument::kExtHeadConfigId:
        size = image.ExtHead().size();
        return image.ExtHead().data();
    case instrument::kUserConfigId:
        size = image.User().size();
        return image.User().data();
    default:
        size = 0;
        return nullptr;
    }
}

} // namespace

void CSimInstrument::SetConfigBlock(uint8_t id, std::vector<uint8_t> block)
{
    std::lock_guard lock(m_mutex);
    size_t size = 0;
    if (uint8_t* target = BlockOf(m_core.image, id, size))
        std::copy_n(block.begin(), std::min(size, block.size()), target);
}

std::vector<uint8_t> CSimInstrument::GetConfigBlock(uint8_t id) const
{
    std::lock_guard lock(m_mutex);
    size_t size = 0;
    // BlockOf wants a mutable image, but the pointer is only read here, so the const promise
    // holds.
    auto& image = const_cast<instrument::CQzConf&>(m_core.image);
    const uint8_t* block = BlockOf(image, id, size);
    return block ? std::vector<uint8_t>(block, block + size) : std::vector<uint8_t>{};
}

void CSimInstrument::SetReply(uint16_t word, std::vector<uint8_t> reply)
{
    std::lock_guard lock(m_mutex);
    // Also works for a word the command table does not know, because replies are looked up first.
    m_replies[word] = std::move(reply);
}

void CSimInstrument::ClearReplies()
{
    std::lock_guard lock(m_mutex);
    m_replies.clear();
}

void CSimInstrument::SetReplyDelay(uint32_t ms)
{
    std::lock_guard lock(m_mutex);
    // Affects chunks sent from now on; those in the queue keep their times.
    m_core.delay = ms;
}

void CSimInstrument::SetStall(bool stall)
{
    std::lock_guard lock(m_mutex);
    m_stall = stall;
}

void CSimInstrument::DropBytes(uint32_t n)
{
    std::lock_guard lock(m_mutex);
    // Replaces what was left of an earlier count and does not add to it.
    m_core.drop = n;
}

void CSimInstrument::CorruptBytes(uint32_t n)
{
    std::lock_guard lock(m_mutex);
    m_core.corrupt = n;
}

void CSimInstrument::IgnoreBreaks(bool ignore)
{
    std::lock_guard lock(m_mutex);
    m_ignoreBreaks = ignore;
}

std::vector<CSimInstrument::Heard> CSimInstrument::GetHeard() const
{
    std::lock_guard lock(m_mutex);
    return m_heard;
}

std::string CSimInstrument::HeardText() const
{
    std::lock_guard lock(m_mutex);
    std::string text;
    for (const auto& h : m_heard)
        text.push_back(static_cast<char>(h.byte));
    return text;
}

std::vector<uint8_t> CSimInstrument::GetSaid() const
{
    std::lock_guard lock(m_mutex);
    return m_said;
}

int CSimInstrument::Breaks() const
{
    std::lock_guard lock(m_mutex);
    return m_breaks;
}

void CSimInstrument::ClearHeard()
{
    std::lock_guard lock(m_mutex);
    m_heard.clear();
    m_said.clear();
}

} // namespace sim
