/*
 * Drives the link against a simulated instrument and checks both what the caller gets back and
 * what the instrument heard. Tests on `LinkOnPty` cover command transactions, state queries, user
 * cancel and the soft break, while those on `LinkOnWire` cover breaks, baud rates and
 * disconnecting. A test usually scripts the instrument, makes one call on the link, then compares
 * the result, the last error and the bytes or breaks that arrived. Clocks, progress windows and
 * prompts are lent to the link by pointer. The remaining tests need no instrument: they check
 * command building, the battery note and the loading of guard values.
 */
#include "link/QzComm.h"
#include "base/testkit/SleepLog.h"
#include "link/tests/LinkFixture.h"
#include "platform/Profile.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace devlink {
namespace {

using namespace protocol;
using Bytes = std::vector<uint8_t>;
using sim::CSimInstrument;
using testkit::LinkOnPty;
using testkit::LinkOnWire;


Bytes Text(const std::string& s)
{
    return {s.begin(), s.end()};
}
// Takes `a` by value and extends that copy, so a constant such as `kAckBytes` can be passed for
// either part.
Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
const Bytes kAckBytes = {kAck, kAck};

// The first letter sits in the low byte: 'G' is 0x47 and 'C' is 0x43, which makes the word 0x4347.
// That is why error texts below name this command as (4347).
constexpr uint16_t kGc = Word("GC");

TEST(QzComm, CommandBufferHoldsTheWordsLittleEndian)
{
    // -1 ends the word list and is not sent itself, so only the two command bytes count towards
    // the length.
    const auto gc = CQzComm::BuildCommand({kGc, -1});
    EXPECT_EQ(gc.length, 2u);
    EXPECT_EQ(gc.bytes[0], 0x47);
    EXPECT_EQ(gc.bytes[1], 0x43);
    // The rest of the buffer has to be zero, not just unused by `length`.
    for (size_t i = 2; i < gc.bytes.size(); ++i)
        ASSERT_EQ(gc.bytes[i], 0) << i;
    // The argument 0x1234 goes out as 0x34, 0x12. The 0x5555 stands after the -1 and must not
    // reach the buffer, hence length 4 and a zero in byte 4.
    const auto args = CQzComm::BuildCommand({Word("SC"), 0x1234, -1, 0x5555});
    EXPECT_EQ(args.length, 4u);
    EXPECT_EQ(args.bytes[2], 0x34);
    EXPECT_EQ(args.bytes[3], 0x12);
    EXPECT_EQ(args.bytes[4], 0);
}

TEST_F(LinkOnPty, CommandTransactions)
{
    // One transaction per row: how the instrument is scripted, what is sent, and what the caller
    // must see. `replyLength` is the payload size asked for, without the two acknowledge bytes.
    struct Case {
        const char* name;
        // May be empty, in which case the instrument keeps the plain state the loop has just given
        // it.
        std::function<void(CSimInstrument&)> setup;
        const char* command;
        size_t replyLength;
        bool ok;
        int32_t id;
        const char* text;
        // Compared only when `ok` is set, and then only over its own length, so failing rows leave
        // it empty.
        Bytes reply;
    };
    const Bytes bigReply = Cat(Bytes(9000, 'x'), kAckBytes);
    const Case cases[] = {
        {"reply and acknowledge",
         [](CSimInstrument& s) {
             s.SetReply(kGc, {1, 2, 3, 4, kAck, kAck});
         },
         "GC",
         4,
         true,
         0,
         "",
         {1, 2, 3, 4}},
        {"late answer within the time-out",
         [](CSimInstrument& s) {
             s.SetReply(kGc, {1, 2, 3, 4, kAck, kAck});
             // 40 ms is well inside the 300 ms that the loop allows each command.
             s.SetReplyDelay(40);
         },
         "GC",
         4,
         true,
         0,
         "",
         {1, 2, 3, 4}},
        {"short reply ends at the time-out",
         [](CSimInstrument& s) {
             // Four bytes come where six are due. The transaction still succeeds because the last
             // two are an acknowledge, and the caller's four bytes then include that pair as if it
             // were data.
             s.SetReply(kGc, {1, 2, kAck, kAck});
         },
         "GC",
         4,
         true,
         0,
         "",
         {1, 2, kAck, kAck}},
        {"negative pair first",
         {},
         "XX",
         4,
         false,
         2133,
         "Command failed! (5858)\rAcknowledge not received. (1515)",
         {}},
        {"negative pair after two bytes",
         [](CSimInstrument& s) {
             // The negative pair ends the transaction wherever it stands in the reply. The word in
             // brackets is the last one received, here 0x15 twice.
             s.SetReply(kGc, {1, 2, kNak, kNak});
         },
         "GC",
         4,
         false,
         2133,
         "Command failed! (4347)\rAcknowledge not received. (1515)",
         {}},
        {"no answer",
         [](CSimInstrument& s) { s.SetStall(true); },
         "GC",
         4,
         false,
         2133,
         "Command failed! (4347)\rAcknowledge not received. (0000)",
         {}},
        {"a high last word prints sign-extended",
         [](CSimInstrument& s) {
             // The bytes 0x00, 0x80 form the word 0x8000. As a signed 16-bit value it is negative,
             // so widening it before printing in hex gives ffff8000.
             s.SetReply(kGc, {0x00, 0x80});
         },
         "GC",
         4,
         false,
         2133,
         "Command failed! (4347)\rAcknowledge not received. (ffff8000)",
         {}},
        {"corrupted acknowledge",
         [](CSimInstrument& s) {
             s.SetReply(kGc, {1, 2, 3, 4, kAck, kAck});
             // Six covers the whole reply. Each acknowledge byte 0x06 arrives inverted as 0xF9,
             // and the word 0xF9F9 prints sign-extended as fffff9f9.
             s.CorruptBytes(6);
         },
         "GC",
         4,
         false,
         2133,
         "Command failed! (4347)\rAcknowledge not received. (fffff9f9)",
         {}},
        {"reply longer than the buffer",
         [&](CSimInstrument& s) { s.SetReply(kGc, bigReply); },
         "GC",
         4,
         true,
         0,
         "",
         {'x', 'x', 'x', 'x'}},
        {"a second WAKEUP changes nothing",
         [](CSimInstrument& s) { s.SetReply(kGc, Text("WAKEUP")); },
         "GC",
         4,
         false,
         2133,
         "Command failed! (4347)\rAcknowledge not received. (5055)",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one instrument, so replies, delay and stall are undone first. Corruption
        // has no reset here: the row after the corrupted one expects clean 'x' bytes and so relies
        // on its having been used up.
        instrument.ClearReplies();
        instrument.SetReplyDelay(0);
        instrument.SetStall(false);
        instrument.ClearHeard();
        if (c.setup)
            c.setup(instrument);
        // The filler 0xEE occurs in no expected reply, so a byte that the link failed to store
        // shows up in the comparison.
        Bytes reply(c.replyLength, 0xEE);
        const bool ok = link.SendCommand(true, 300, reinterpret_cast<const uint8_t*>(c.command), 2, reply.data(),
                                         reply.size(), true);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(link.GetLastErrorId(), c.id);
        EXPECT_EQ(link.GetLastErrorText(), c.text);
        if (c.ok) {
            EXPECT_EQ(Bytes(reply.begin(), reply.begin() + static_cast<long>(c.reply.size())), c.reply);
        }
    }
    // the restart sent the command a second time, and only once
    EXPECT_EQ(instrument.HeardText(), "GCGC");
}

TEST_F(LinkOnPty, ReplyBeyondTheBufferIsCountedNotStored)
{
    instrument.SetReply(kGc, Cat(Bytes(9000, 'y'), kAckBytes));
    uint8_t reply[4];
    ASSERT_TRUE(link.SendCommand(true, 2000, reinterpret_cast<const uint8_t*>("GC"), 2, reply, 4, true));
    // 9000 data bytes and the two acknowledge bytes make 9002. The acknowledge is recognised
    // although it lies past the end of the buffer.
    EXPECT_EQ(link.GetReplyCount(), 9002);
    // The buffer is filled right up to its last byte before storing stops.
    EXPECT_EQ(link.GetReplyBuffer()[CQzComm::kReplyBufferSize - 1], 'y');
}

TEST_F(LinkOnPty, GetStateSendsItsTwoLettersApart)
{
    // Records each pause and then really sleeps, because the arrival times checked at the end
    // depend on the pause taking place. The other time calls only have to satisfy the interface.
    struct SleepSpy : platform::Clock {
        uint32_t TickCount() const override { return platform::SystemClock::Instance().TickCount(); }
        void Sleep(uint32_t ms) override
        {
            sleeps.push_back(ms);
            platform::SystemClock::Instance().Sleep(ms);
        }
        platform::CivilTime LocalTime() const override { return {}; }
        platform::CivilTime UtcTime() const override { return {}; }
        int TimeZoneBiasMinutes() const override { return 0; }
        std::vector<uint32_t> sleeps;
    } spy;
    link.SetClock(&spy);
    instrument.SetState(kStateDataRetrieval);
    EXPECT_EQ(link.GetState(), kStateDataRetrieval);
    EXPECT_EQ(link.GetStateValue(), kStateDataRetrieval);
    // Has to come before the spy goes out of scope, as the link belongs to the fixture and
    // outlives it.
    link.SetClock(&platform::SystemClock::Instance());
    // Exactly one pause in the whole query: the 50 ms between the two letters.
    EXPECT_EQ(spy.sleeps, std::vector<uint32_t>{50});
    const auto heard = instrument.GetHeard();
    ASSERT_EQ(heard.size(), 2u);
    // Half of the 50 ms pause is enough to tell two writes from one and leaves room for late time
    // stamps at the receiving end.
    EXPECT_GE(heard[1].time - heard[0].time, 25u); // two arrivals, not one write
}

TEST_F(LinkOnPty, AStateAboveFiveIsUnknown)
{
    // The answer is well formed and acknowledged, with the state word 6 (low byte first). Only its
    // value is out of range, which gets an error id of its own, 2135.
    instrument.SetReply(kCmdGetState, {6, 0, kAck, kAck});
    EXPECT_EQ(link.GetState(), kStateUnknown);
    EXPECT_EQ(link.GetLastErrorId(), 2135);
    EXPECT_EQ(link.GetLastErrorText(), "Command failed! (GetState)\rUnknown state (0006).");
    // With no answer at all the result is the same unknown state, so callers can tell the two
    // cases apart only by the error.
    instrument.SetStall(true);
    EXPECT_EQ(link.GetState(), kStateUnknown);
    EXPECT_EQ(link.GetLastErrorText(), "Command failed! (GetState)\rAcknowledge not received.");
}

TEST_F(LinkOnPty, ASleepingInstrumentGetsTheCommandOnceMore)
{
    instrument.SetSleeping(true);
    EXPECT_EQ(link.GetState(), kStateCommand);
    // A state query is the two letters "II". Hearing four means that it was sent once, went
    // unanswered, and was repeated a single time.
    EXPECT_EQ(instrument.HeardText(), "IIII");
}

TEST_F(LinkOnPty, UserCancelThroughTheProgressWindow)
{
    struct Case {
        int answer;
        bool ok;
        int cancelled;
    };
    // Answering No lets the query finish as if nothing had happened. Answering Yes makes it fail
    // and sets the cancelled flag.
    const Case cases[] = {{platform::IDNO, true, 0}, {platform::IDYES, false, 1}};
    for (const auto& c : cases) {
        platform::ScriptedProgress progress;
        platform::ScriptedPrompt prompt({c.answer});
        progress.Create();
        // The window reports a cancel at the link's first check, which is what brings up the
        // prompt.
        progress.CancelAtCheck(1);
        link.SetProgress(&progress);
        link.SetPrompt(&prompt);
        link.m_userCancelled = 0;
        // Holds the answer back for 30 ms, so that there is a wait in which the cancel can be
        // noticed.
        instrument.SetReplyDelay(30);
        EXPECT_EQ(link.GetState() == kStateCommand, c.ok);
        EXPECT_EQ(link.m_userCancelled, c.cancelled);
        // One question per cancel: after a No the link must not ask again during the same query.
        ASSERT_EQ(prompt.Asked().size(), 1u);
        EXPECT_EQ(prompt.Asked()[0].text, "Are you sure you want to Cancel?");
        EXPECT_EQ(prompt.Asked()[0].buttons, platform::Buttons::YesNo);
        // The progress window dies at the end of this pass, while the link lives on in the
        // fixture.
        link.SetProgress(nullptr);
    }
}

TEST_F(LinkOnPty, SoftBreakAtEachBaudRateWaitsBetweenItsHalves)
{
    struct Case {
        uint32_t baud;
        uint32_t gap;
    };
    // The pause depends on the line rate: 110 ms at 9600 baud and 100 ms at 1200000.
    const Case cases[] = {{9600, 110}, {1200000, 100}};
    ::testkit::SleepLog clock;
    link.SetClock(&clock);
    instrument.SetState(kStateMeasuring);
    for (const auto& c : cases) {
        ASSERT_TRUE(link.Configure(c.baud, 8, 0, 0, 2, 10, 200));
        instrument.ClearHeard();
        clock.Clear();
        ASSERT_TRUE(link.SendBreak()) << link.GetLastErrorText();
        const auto heard = instrument.GetHeard();
        // Six '@' characters make the first half and the six confirmation letters the second, so
        // entries 5 and 6 lie on either side of the pause.
        ASSERT_EQ(heard.size(), 12u);
        EXPECT_EQ(instrument.HeardText(), std::string("@@@@@@") + kDefaultSoftBreakConfirm);
        // the halves are apart by the pause the link asks for, however busy the machine
        EXPECT_EQ(clock.Sleeps(), std::vector<uint32_t>{c.gap});
        // The logged pause must also pass in real time. The 5 ms of slack puts the limits at 105
        // and 95 ms.
        EXPECT_GE(heard[6].time - heard[5].time, c.gap - 5);
    }
    link.SetClock(nullptr);
    EXPECT_EQ(instrument.GetState(), kStateConfirmation);
}

TEST_F(LinkOnWire, BreakModes)
{
    // `breaksHeard` counts line breaks and soft breaks alike, which is why the mode that sends
    // both expects two.
    struct Case {
        int32_t mode;
        int32_t packet;
        int breaksHeard;
        int16_t stateAfter;
    };
    const Case cases[] = {
        {0, 0, 1, kStateConfirmation}, // line BREAK
        {1, 0, 1, kStateConfirmation}, // soft break
        {2, 0, 2, kStateConfirmation}, // both
        {1, 1, 1, kStateCommand},      // soft break with the command-mode request in one packet
    };
    link.SetClock(&fast);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.packet);
        instrument.SetState(kStateMeasuring);
        // The instrument's count runs on through all rows, so each row looks only at the
        // difference.
        const int before = instrument.Breaks();
        link.m_breakMode = c.mode;
        link.m_packetBreak = c.packet;
        EXPECT_EQ(link.BreakAndGetState(), c.stateAfter) << link.GetLastErrorText();
        EXPECT_EQ(instrument.Breaks() - before, c.breaksHeard);
        // A break that works at the first attempt leaves the chosen mode alone.
        EXPECT_EQ(link.m_breakMode, c.mode);
    }
}

TEST_F(LinkOnWire, BreakRetriesWithTheOtherMode)
{
    // Each row ends in failure, and `modeAfter` equals `mode`: whatever the link tries on the way,
    // the caller's setting has to be back in place when nothing worked.
    struct Case {
        int32_t mode;
        bool breaksWork;
        int32_t autoConnect;
        int16_t state;
        int32_t modeAfter;
    };
    // the wire carries BREAK; an instrument that ignores breaks answers none
    const Case cases[] = {
        {2, false, 1, kStateUnknown, 2},
        {1, false, 1, kStateUnknown, 1},
        {0, false, 0, kStateUnknown, 0},
    };
    link.SetClock(&fast);
    instrument.SetState(kStateMeasuring);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        instrument.IgnoreBreaks(!c.breaksWork);
        link.m_breakMode = c.mode;
        link.m_autoConnect = c.autoConnect;
        EXPECT_EQ(link.BreakAndGetState(), c.state);
        EXPECT_EQ(link.m_breakMode, c.modeAfter);
        EXPECT_EQ(link.GetLastErrorText(), "Break failed!\rAcknowledge not received.");
    }
}

TEST_F(LinkOnWire, ABreakThatWorksOnlyTheOtherWayKeepsThatWay)
{
    // an instrument that hears no soft break: its confirmation words differ
    link.SetClock(&fast);
    link.m_commandTimeout = 2000; // generous: a busy machine may hold the simulator
    // Changes the words on the link's side only. The instrument still waits for its usual
    // confirmation, so a soft break goes unrecognised while a line BREAK still works.
    link.SetProtocolConstants({"OTHER!"});
    instrument.SetState(kStateMeasuring);
    link.m_breakMode = 1;
    EXPECT_EQ(link.BreakAndGetState(), kStateConfirmation);
    // Unlike a failed retry, a successful one is remembered: the mode moves from 1 to 0, and later
    // breaks start with the way that worked.
    EXPECT_EQ(link.m_breakMode, 0);
}

TEST_F(LinkOnWire, AnInstrumentAtAnotherBaudRateIsNotHeard)
{
    instrument.SetBaud(9600);
    EXPECT_EQ(link.GetState(), kStateUnknown);
    // The id is the one for a missing acknowledge, not the 2135 of an answer with a bad state
    // value.
    EXPECT_EQ(link.GetLastErrorId(), 2133);
    instrument.SetBaud(115200);
    wire->SetFarBaud(115200);
    // Once both ends agree on the rate again, the same link works without being reopened, so the
    // failed query left nothing behind.
    EXPECT_EQ(link.GetState(), kStateCommand);
}

TEST_F(LinkOnWire, ReadStateBreaksInWhenTheFirstQueryFails)
{
    link.SetClock(&fast);
    platform::ScriptedProgress progress;
    progress.Create();
    progress.SetRange(0, 10);
    // With a step of 1 the position counts the steps taken, and the 2 expected below means that
    // `ReadState` advanced the window twice.
    progress.SetStep(1);
    link.SetProgress(&progress);
    instrument.SetState(kStateMeasuring);
    EXPECT_EQ(link.ReadState(), kStateConfirmation);
    EXPECT_EQ(link.GetStateValue(), kStateConfirmation);
    EXPECT_EQ(progress.GetPos(), 2);
    link.SetProgress(nullptr);
}

TEST_F(LinkOnWire, DisconnectClosesAndForgetsTheState)
{
    ASSERT_TRUE(link.StartAcquisition());
    // Gives the link a known state first. Without it, the unknown state expected after
    // disconnecting would prove nothing. The file mark is set by hand for the same reason.
    EXPECT_EQ(link.GetState(), kStateCommand);
    link.m_fileMark = true;
    EXPECT_TRUE(link.Disconnect());
    EXPECT_FALSE(link.IsRunning());
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(wire->PortOpen());
    EXPECT_FALSE(link.m_fileMark);
    EXPECT_EQ(link.GetStateValue(), kStateUnknown);
}

TEST(QzComm, RtcBatteryNote)
{
    struct Case {
        int type;
        int revision;
        bool note;
    };
    // Only type 2 together with revision 1 brings the note. The other rows change one of the two
    // values at a time.
    const Case cases[] = {{2, 1, true}, {3, 1, false}, {2, 0, false}, {2, 2, false}};
    for (const auto& c : cases) {
        CQzComm link;
        link.SetConfigFacts({[&] { return c.type; }, [&] { return c.revision; }});
        EXPECT_EQ(link.GetRtcBatteryNote(),
                  c.note ? "\r\rThis could also be due to a low RTC battery condition.\rPlease recharge for 12 hours."
                         : "")
            << c.type << " " << c.revision;
    }
    // A link that was never given its facts must answer too, with no note.
    EXPECT_EQ(CQzComm().GetRtcBatteryNote(), "");
}

TEST(ProtocolConstants, SettingsOverrideTheGuardValues)
{
    platform::MemoryProfile profile;
    EXPECT_EQ(LoadProtocolConstants(profile, "Settings").softBreakConfirm, kDefaultSoftBreakConfirm);
    // Twelve characters where six are needed: the stored text is ignored as a whole, not cut to
    // length, and the default stays.
    profile.WriteString("Settings", kKeySoftBreakConfirm, "TOOLONGVALUE");
    EXPECT_EQ(LoadProtocolConstants(profile, "Settings").softBreakConfirm, kDefaultSoftBreakConfirm);
    profile.WriteString("Settings", kKeySoftBreakConfirm, "ABCDEF");
    EXPECT_EQ(LoadProtocolConstants(profile, "Settings").softBreakConfirm, "ABCDEF");
}

TEST(ProtocolConstants, GuardValuesTakeOnlyTheirForm)
{
    struct Case {
        const char* key;
        const char* text;
        bool taken;
    };
    // The confirmation takes exactly six characters, with no space or control character among
    // them. A numeric guard takes exactly four hex digits in either case, so "0x12" and "-123"
    // fail on a character although their length is right, and "123" fails on length. An unknown
    // key is refused as well.
    const Case cases[] = {
        {kKeySoftBreakConfirm, "Q7R2PX", true},  {kKeySoftBreakConfirm, "Q7R2P", false},
        {kKeySoftBreakConfirm, "Q7 R2P", false}, {kKeySoftBreakConfirm, "Q7R2P\x01", false},
        {kKeyFormatGuard1, "f00D", true},        {kKeyFormatGuard1, "0x12", false},
        {kKeyFormatGuard1, "123", false},        {kKeyFormatGuard1, "-123", false},
        {kKeyBootUpperGuard2, "FFFF", true},     {"NoSuchGuard", "1234", false},
    };
    for (const Case& c : cases) {
        ProtocolConstants constants;
        // A refused value must leave the constants as they were, so a copy is kept to compare
        // with.
        const ProtocolConstants before = constants;
        EXPECT_EQ(SetGuardValue(constants, c.key, c.text), c.taken) << c.key << " " << c.text;
        if (!c.taken) {
            EXPECT_EQ(constants.softBreakConfirm, before.softBreakConfirm);
            EXPECT_EQ(constants.formatGuard[0], before.formatGuard[0]);
            EXPECT_EQ(constants.bootUpperGuard[1], before.bootUpperGuard[1]);
        }
    }
    ProtocolConstants constants;
    ASSERT_TRUE(SetGuardValue(constants, kKeyFormatGuard2, "f00D"));
    // The number in a key counts from 1 and the array from 0, so the second format guard lands in
    // element 1. The digits are read as one hex number, without swapping bytes.
    EXPECT_EQ(constants.formatGuard[1], 0xF00D);
    ASSERT_TRUE(SetGuardValue(constants, kKeyBootLowerGuard1, "0001"));
    EXPECT_EQ(constants.bootLowerGuard[0], 1);

    platform::MemoryProfile profile;
    profile.WriteString("Settings", kKeyFileTableGuard, "7E57");
    // Only three digits, so this entry is refused. It must not stop the valid one beside it from
    // loading.
    profile.WriteString("Settings", kKeyKeepBaudGuard2, "7E5");
    std::vector<RefusedGuardValue> refused;
    EXPECT_EQ(LoadProtocolConstants(profile, "Settings", &refused).fileTableGuard, 0x7E57);
    ASSERT_EQ(refused.size(), 1u);
    // The refused entry is reported with its key and its text unchanged, so that the user can be
    // shown what was wrong.
    EXPECT_EQ(refused[0].key, kKeyKeepBaudGuard2);
    EXPECT_EQ(refused[0].text, "7E5");
}

} // namespace
} // namespace devlink
