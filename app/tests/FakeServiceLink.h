/*
 * Plays the service behind CServiceLink from values a test sets in public fields, so its callers
 * can run without a real service. The overrides answer from those fields and append a line to one
 * shared call list, through Note directly or by way of Answer. Commands leave the scripted state
 * alone: after a successful Stop a link still reports the running flag the test gave it, unless
 * the test changes it. The mutex guards the call list only, so the fields must not be altered
 * while another thread is calling in.
 */
#pragma once

#include "app/companion/ServiceLink.h"

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace app::testkit {

// A data-dump service from a script: its state, its links with their
// details, and the commands that fail. Every call is noted as one line,
// "Start Serial:/dev/ttyUSB0".
class FakeServiceLink final : public CServiceLink {
public:
    struct Link {
        std::string name; // as the details report it
        std::string dataPath;
        bool running = false;
        bool enabled = false;
    };

    int state = 4;
    // Other values are returned untouched, so the count can disagree with links: with 3 here and
    // one link below, GetLinkName(1) still returns false.
    int numLinks = -2; // -2: the number of links below
    std::vector<Link> links;
    // Matched as whole strings by Answer. For RunServiceCommand the key is the command itself,
    // "install", not the method's name; calls that only use Note ignore this set.
    std::set<std::string> failing; // "install", "Start", "CreateSerialLink", ...
    int32_t shortcutResult = 0;
    // Called at every Start, before its answer.
    std::function<void()> onStart;

    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    void SetAppInfo(const std::string& folder) override { Note("SetAppInfo " + folder); }
    int GetServiceStatus() override
    {
        Note("GetServiceStatus");
        return state;
    }
    bool RunServiceCommand(const std::string& command) override
    {
        return Answer(command, "RunServiceCommand " + command);
    }
    int GetNumLinks() override
    {
        Note("GetNumLinks");
        return numLinks == -2 ? static_cast<int>(links.size()) : numLinks;
    }
    bool GetLinkName(int index, std::string& name) override
    {
        Note("GetLinkName " + std::to_string(index));
        if (index < 0 || index >= static_cast<int>(links.size()))
            return false;
        name = links[static_cast<size_t>(index)].name;
        return true;
    }
    // An unknown name gives all-zero details. The search does not stop at a match, so of several
    // links with the same name the last one is reported.
    LinkDetails GetDetails(const std::string& name) override
    {
        Note("GetDetails " + name);
        LinkDetails details;
        std::memset(&details, 0, sizeof details);
        for (const Link& link : links)
            if (link.name == name || Trim(link.name) == name) {
                // Copying one byte less than the field holds keeps the final zero from the memset,
                // so a longer name is cut but still terminated.
                std::strncpy(details.name, link.name.c_str(), sizeof details.name - 1);
                std::strncpy(details.dataPath, link.dataPath.c_str(), sizeof details.dataPath - 1);
                details.running = link.running;
                details.enabled = link.enabled;
            }
        return details;
    }
    bool Start(const std::string& name) override
    {
        // Runs outside the lock, so the hook may itself call Note or Calls; lines it adds come
        // before the Start line.
        if (onStart)
            onStart();
        return Answer("Start", "Start " + name);
    }
    bool Stop(const std::string& name) override { return Answer("Stop", "Stop " + name); }
    bool Enable(const std::string& name) override { return Answer("Enable", "Enable " + name); }
    bool Disable(const std::string& name) override { return Answer("Disable", "Disable " + name); }
    bool Remove(const std::string& name) override { return Answer("Remove", "Remove " + name); }
    bool CreateSerialLink(const std::string& port, int baud, const std::string& dataPath, bool enabled,
                          std::string& output) override
    {
        // Set even when the command is scripted to fail, so only the return value tells the
        // outcome.
        output = "created";
        return Answer("CreateSerialLink", "CreateSerialLink " + port + " " + std::to_string(baud) + " " + dataPath +
                                              (enabled ? " enabled" : " disabled"));
    }
    bool CreateTcpClientLink(const std::string& host, int port, const std::string& dataPath, bool enabled,
                             std::string& output) override
    {
        output = "created";
        return Answer("CreateTcpClientLink", "CreateTcpClientLink " + host + " " + std::to_string(port) + " " +
                                                 dataPath + (enabled ? " enabled" : " disabled"));
    }
    bool CreateTcpServerLink(int port, const std::string& dataPath, bool enabled, std::string& output) override
    {
        output = "created";
        return Answer("CreateTcpServerLink", "CreateTcpServerLink " + std::to_string(port) + " " + dataPath +
                                                 (enabled ? " enabled" : " disabled"));
    }
    int32_t CreateShortcut(const std::string& target, const std::string& arguments, const std::string& description,
                           const std::string& linkPath) override
    {
        Note("CreateShortcut " + target + " | " + arguments + " | " + description + " | " + linkPath);
        return shortcutResult;
    }

    void Note(const std::string& call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(call);
    }

private:
    static std::string Trim(const std::string& text)
    {
        // Strips blanks only, not tabs. For "  ab " first is 2 and the last non-blank is 3, giving
        // a length of 3 - 2 + 1 = 2.
        const size_t first = text.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
    }
    bool Answer(const std::string& what, const std::string& call)
    {
        // Noted before the result is looked up, so a failing command leaves its line too.
        Note(call);
        return failing.count(what) == 0;
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

} // namespace app::testkit
