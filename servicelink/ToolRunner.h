#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace servicelink {

// The service's tools and its name, fixed by the service itself.
inline constexpr const char* kClientTool = "Velmora.Spoolmark.Client.exe";
inline constexpr const char* kServiceTool = "Velmora.Spoolmark.Service.exe";
inline constexpr const char* kServiceName = "BrimloweSpoolmark";
inline constexpr const char* kDefaultToolFolder = "/opt/Velmora/Brimlowe2/";

// The folder the tools are started from; a '\' in it is taken as '/'.
void SetToolFolder(const std::string& folder);
const std::string& ToolFolder();

// How long a tool may run before it is killed: BRIMLOWE_TOOL_TIMEOUT_S whole
// seconds from the environment when it holds a sensible number, else 60 s.
std::chrono::milliseconds ToolTimeoutFromEnvironment();
void SetToolTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds ToolTimeout();

// Starts program with the arguments (never through a shell) in folder, with
// standard input from /dev/null and standard output and error both collected
// into output. A program without '/' is looked up on PATH; any other must be
// an absolute path. Returns the exit code (0 ok), the error number of a
// failed start, or kErrorTimeout when the time-out killed it.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
               std::string& output);

// Runs one of the service's tools: folder followed by the tool's file name.
int RunTool(const std::string& toolName, const std::vector<std::string>& arguments, const std::string& folder,
            std::string& output);

} // namespace servicelink
