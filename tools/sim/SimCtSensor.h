#pragma once

#include "tools/sim/SimDevice.h"

#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace sim {

// A serial conductivity-temperature sensor: text commands ended by a
// carriage return, answered with the prompt "S>" (or "Error" and the
// prompt for a command it refuses); once started it sends one data line for
// every blank it hears. The "SM" model sleeps until a line BREAK wakes it,
// the "SI" model loses the character that wakes it.
class CSimCtSensor final : public CSimDevice {
public:
    enum class Model { SI, SM };
    static constexpr uint32_t kReplyMs = 20;
    static constexpr char kDefaultLine[] = "  21.3456,  4.56789, 0.123\r\n";

    explicit CSimCtSensor(Model model = Model::SI) : m_model(model) {}

    void Receive(const uint8_t* bytes, size_t count, uint32_t now) override;
    void LineBreak(uint32_t now) override;
    std::vector<uint8_t> TakeDue(uint32_t now) override;
    bool HasOutput() const override;
    bool BaudChangedSince(uint32_t& seen, uint32_t& baud) const override;

    void SetModel(Model model);
    void SetSleeping(bool sleeping);
    // Commands (without their carriage return) it answers with "Error".
    void Refuse(const std::string& command);
    // What each blank is answered with, in turn; the last stays.
    void SetDataLines(std::vector<std::string> lines);
    // The commands heard, in order, without their carriage returns; empty lines left out.
    std::vector<std::string> Commands() const;
    bool IsSampling() const;
    int Breaks() const;

private:
    void Answer(const std::string& command, uint32_t now);
    void Say(const std::string& text, uint32_t now);

    mutable std::mutex m_mutex;
    Model m_model;
    bool m_sleeping = false;
    bool m_sampling = false;
    int m_breaks = 0;
    std::string m_partial;
    std::set<std::string> m_refused;
    std::vector<std::string> m_lines{kDefaultLine};
    size_t m_nextLine = 0;
    std::vector<std::string> m_commands;
    struct Due {
        uint32_t time;
        std::string text;
    };
    std::deque<Due> m_out;
};

} // namespace sim
