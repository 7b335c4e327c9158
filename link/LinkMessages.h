#pragma once

#include "platform/MessageTarget.h"

#include <cstdint>

namespace devlink {

// Window messages of the links; the frame (or an open calibration dialog) handles them.
constexpr uint32_t WM_AUX_RECORD = platform::kWmUser + 10;      // record id; device index in the high word
constexpr uint32_t WM_TERMINAL_ECHO = platform::kWmUser + 13;   // TerminalEchoPacket in the text
constexpr uint32_t WM_COMM_ERROR = platform::kWmUser + 30;      // 1; the kCommError code
constexpr uint32_t WM_RECORD_ARRIVED = platform::kWmUser + 31;  // record id (0x34 end of a wave burst); the link
constexpr uint32_t WM_LOG_TEXT = platform::kWmUser + 32;        // 1; the text (sent, not posted)
constexpr uint32_t WM_PLAYBACK_RECORD = platform::kWmUser + 37; // sent before each replayed record
constexpr uint32_t WM_PLAYBACK_END = platform::kWmUser + 38;

constexpr uint32_t kCommErrorChecksum = 1;
constexpr uint32_t kCommErrorOverflow = 2;
constexpr uint32_t kCommErrorRecording = 3; // the disk recording stopped
constexpr uint32_t kCommErrorPortLost = 4;  // the serial device is gone
constexpr uint32_t kWaveBurstEnd = 0x34;

// Echo colours, as 0x00BBGGRR.
constexpr uint32_t kEchoSent = 0xFF0000;
constexpr uint32_t kEchoReceived = 0x0000FF;

} // namespace devlink
