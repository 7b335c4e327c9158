/*
 * ParseDesktopEntry cuts the text at its newlines, splits a line at its first '=' and passes the
 * value through UnescapeDesktopValue, then gives the Exec value to SplitExec. Exec is therefore
 * decoded twice, so a backslash meant for the quoting layer has to be doubled in the file.
 * Malformed text is reported through gtest expectations that don't stop the parse, so the caller
 * still gets an entry to look at.
 */
#pragma once

// Reads a desktop entry the way desktop environments do: one key per line,
// string escapes undone, then the Exec value split into its quoted arguments.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace servicelink::testing {

struct ParsedEntry {
    std::map<std::string, std::string> keys;
    std::vector<std::string> exec;
    std::vector<std::string> lines;
};

inline std::string UnescapeDesktopValue(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char c = value[++i];
        // An escape outside the four named ones yields its second character, which is how a
        // doubled backslash becomes one.
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

inline std::vector<std::string> SplitExec(const std::string& exec)
{
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false;
    // Set by a quote as well as by text, so "" gives an empty argument while a run of blanks gives
    // none.
    bool started = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // Applies inside quotes too: "100%%" reads as "100%", and a lone '%' fails the test.
        if (c == '%') {
            EXPECT_TRUE(i + 1 < exec.size() && exec[i + 1] == '%') << "field code in " << exec;
            current += '%';
            ++i;
        } else if (inQuotes && c == '\\' && i + 1 < exec.size()) {
            current += exec[++i];
        } else if (c == '"') {
            inQuotes = !inQuotes;
            started = true;
        } else if (c == ' ' && !inQuotes) {
            if (started)
                args.push_back(current);
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    EXPECT_FALSE(inQuotes) << exec;
    if (started)
        args.push_back(current);
    return args;
}

inline ParsedEntry ParseDesktopEntry(const std::string& text)
{
    ParsedEntry entry;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        entry.lines.push_back(line);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            EXPECT_EQ(entry.keys.count(line.substr(0, eq)), 0u) << "key twice: " << line;
            entry.keys[line.substr(0, eq)] = UnescapeDesktopValue(line.substr(eq + 1));
        }
    }
    // After a final newline start equals the text's size; an unfinished last line would leave it
    // behind.
    EXPECT_EQ(start, text.size()) << "last line without its end";
    entry.exec = SplitExec(entry.keys["Exec"]);
    return entry;
}

} // namespace servicelink::testing
