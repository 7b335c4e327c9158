#pragma once

#include "link/MemoryLine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devlink::testkit {

// The far end of an in-memory wire that answers whole commands, arguments
// included, from a script: each command (its leading bytes and its full
// length) gets its replies in turn, the last one repeating. Bytes that start
// no scripted command are dropped, unanswered.
class ScriptedInstrument {
public:
    using Bytes = std::vector<uint8_t>;

    explicit ScriptedInstrument(std::shared_ptr<CMemoryWire> wire) : m_wire(std::move(wire))
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~ScriptedInstrument()
    {
        m_running = false;
        m_wire->WakeFar();
        m_thread.join();
    }
    ScriptedInstrument(const ScriptedInstrument&) = delete;
    ScriptedInstrument& operator=(const ScriptedInstrument&) = delete;

    void On(const std::string& command, size_t length, std::vector<Bytes> replies)
    {
        std::lock_guard lock(m_mutex);
        m_rules[command] = Rule{length, std::move(replies), 0};
    }
    void Forget(const std::string& command)
    {
        std::lock_guard lock(m_mutex);
        m_rules.erase(command);
    }
    // Every answered command, arguments included, in order.
    std::vector<std::string> Heard() const
    {
        std::lock_guard lock(m_mutex);
        return m_heard;
    }
    // The leading letters of the answered commands, in order.
    std::vector<std::string> HeardNames() const
    {
        std::lock_guard lock(m_mutex);
        return m_names;
    }
    // Waits, with a generous bound, until `count` commands were answered: a
    // command sent without a reply to wait for may still be on the wire.
    bool WaitHeard(size_t count) const
    {
        std::unique_lock lock(m_mutex);
        return m_heardChanged.wait_for(lock, std::chrono::seconds(30), [&] { return m_names.size() >= count; });
    }
    void ClearHeard()
    {
        std::lock_guard lock(m_mutex);
        m_heard.clear();
        m_names.clear();
    }

    static Bytes Ack(Bytes payload = {})
    {
        payload.push_back(0x06);
        payload.push_back(0x06);
        return payload;
    }

private:
    struct Rule {
        size_t length;
        std::vector<Bytes> replies;
        size_t next;
    };

    void Run()
    {
        std::string pending;
        while (m_running) {
            const Bytes got = m_wire->FarRead(20);
            pending.append(got.begin(), got.end());
            std::lock_guard lock(m_mutex);
            while (!pending.empty()) {
                bool waiting = false;
                const std::pair<const std::string, Rule>* match = nullptr;
                for (auto& entry : m_rules) {
                    const std::string& word = entry.first;
                    const size_t n = std::min(word.size(), pending.size());
                    if (pending.compare(0, n, word, 0, n) != 0)
                        continue;
                    if (pending.size() < entry.second.length)
                        waiting = true;
                    else
                        match = &entry;
                    break;
                }
                if (match) {
                    Rule& rule = m_rules[match->first];
                    m_heard.push_back(pending.substr(0, rule.length));
                    m_names.push_back(match->first);
                    m_heardChanged.notify_all();
                    pending.erase(0, rule.length);
                    if (!rule.replies.empty()) {
                        const Bytes& reply = rule.replies[std::min(rule.next, rule.replies.size() - 1)];
                        ++rule.next;
                        if (!reply.empty())
                            m_wire->FarWrite(reply);
                    }
                    continue;
                }
                if (waiting)
                    break;
                pending.erase(0, 1);
            }
        }
    }

    std::shared_ptr<CMemoryWire> m_wire;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_heardChanged;
    std::map<std::string, Rule> m_rules;
    std::vector<std::string> m_heard;
    std::vector<std::string> m_names;
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

} // namespace devlink::testkit
