#pragma once

// Stand-ins for the service's tools: shell scripts in a fresh temporary folder
// that log their working folder and arguments, print what a test gave them
// and end with the exit code it chose.

#include "base/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace servicelink::testing {

// Each run appends "<working folder>\0<argument count>\0<argument>\0..." to
// <tool>.log; <tool>.out and <tool>.err are printed, <tool>.sleep seconds
// waited, <tool>.background started and left running (its id in
// <tool>.bgpid), and <tool>.code is the exit code.
inline constexpr const char* kFakeToolScript = R"sh(#!/bin/sh
t="$0"
{ printf '%s\0' "$(pwd -P)" "$#"; for a in "$@"; do printf '%s\0' "$a"; done; } >> "$t.log"
[ -f "$t.out" ] && cat "$t.out"
[ -f "$t.err" ] && cat "$t.err" >&2
[ -f "$t.background" ] && { sleep "$(cat "$t.background")" & echo $! > "$t.bgpid"; }
[ -f "$t.sleep" ] && sleep "$(cat "$t.sleep")"
[ -f "$t.code" ] && exit "$(cat "$t.code")"
exit 0
)sh";

class FakeTools {
public:
    // One run: the working folder, then the arguments.
    struct Call {
        std::string folder;
        std::vector<std::string> arguments;
    };

    explicit FakeTools(std::vector<std::string> tools) : m_tools(std::move(tools))
    {
        for (const auto& tool : m_tools)
            Install(tool, kFakeToolScript);
    }

    // The tool folder as callers give it, ending with '/'.
    std::string Folder() const { return m_folder.Path() + "/"; }
    std::string PathOf(const std::string& tool) const { return Folder() + tool; }

    void Install(const std::string& tool, const std::string& script) const
    {
        m_folder.Write(tool, script);
        std::filesystem::permissions(PathOf(tool), std::filesystem::perms::owner_all);
    }

    void Answer(const std::string& tool, const std::string& out, int code = 0, const std::string& err = "") const
    {
        m_folder.Write(tool + ".out", out);
        m_folder.Write(tool + ".err", err);
        m_folder.Write(tool + ".code", std::to_string(code));
    }

    void Set(const std::string& tool, const std::string& what, const std::string& value) const
    {
        m_folder.Write(tool + "." + what, value);
    }

    std::vector<Call> Calls(const std::string& tool) const
    {
        const std::string log = ::testkit::ReadText(PathOf(tool) + ".log");
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t end; (end = log.find('\0', start)) != std::string::npos; start = end + 1)
            fields.push_back(log.substr(start, end - start));
        std::vector<Call> calls;
        for (size_t i = 0; i + 1 < fields.size();) {
            Call call{fields[i], {}};
            const size_t count = std::stoul(fields[i + 1]);
            i += 2;
            for (size_t k = 0; k < count && i < fields.size(); ++k)
                call.arguments.push_back(fields[i++]);
            calls.push_back(std::move(call));
        }
        return calls;
    }

    void ClearLog(const std::string& tool) const { std::filesystem::remove(PathOf(tool) + ".log"); }

private:
    ::testkit::TempDir m_folder;
    std::vector<std::string> m_tools;
};

} // namespace servicelink::testing
