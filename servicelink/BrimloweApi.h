/* The service-link library: sets up and controls the links of the companion
 * program's data-dump service by running the service's two command-line tools
 * and reading what they print. Plain C, for the library and its callers alike.
 *
 * Every call that runs a tool blocks until the tool has ended, or until the
 * tool time-out has passed (60 s unless BRIMLOWE_TOOL_TIMEOUT_S in the
 * environment gives other whole seconds); a tool that runs longer is killed
 * and the call fails. The library takes no locks: call it from one thread at
 * a time. */
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BRIMLOWE_API __attribute__((visibility("default")))

/* Results of CreateShortcut. Other failures carry 0x8007xxxx with a system
 * error number in the low word. */
#define BRIMLOWE_S_OK ((int32_t)0)
#define BRIMLOWE_E_FAIL ((int32_t)0x80004005u)

/* One service link as the client tool's "info" command describes it. */
typedef struct LinkDetails {
    char name[256];
    char settings[768];
    char dataPath[260];
    uint8_t running;
    uint8_t enabled;
} LinkDetails;

#ifdef __cplusplus
#define BRIMLOWE_STATIC_ASSERT static_assert
#else
#define BRIMLOWE_STATIC_ASSERT _Static_assert
#endif
BRIMLOWE_STATIC_ASSERT(sizeof(LinkDetails) == 1286, "LinkDetails is 1286 bytes");
BRIMLOWE_STATIC_ASSERT(offsetof(LinkDetails, settings) == 256, "settings at 256");
BRIMLOWE_STATIC_ASSERT(offsetof(LinkDetails, dataPath) == 1024, "dataPath at 1024");
BRIMLOWE_STATIC_ASSERT(offsetof(LinkDetails, running) == 1284, "running at 1284");
BRIMLOWE_STATIC_ASSERT(offsetof(LinkDetails, enabled) == 1285, "enabled at 1285");
#undef BRIMLOWE_STATIC_ASSERT

/* The folder that holds the service's tools, ending with '/' (or '\', which is
 * read as '/'). Until it is called the tools are looked for in
 * /opt/Velmora/Brimlowe2/. */
BRIMLOWE_API void SetAppInfo(const char* folder);

/* 1 stopped, 2 start pending, 3 stop pending, 4 running, 5 continue pending,
 * 6 pause pending, 7 paused; -2 when the service manager cannot be asked, -1
 * when the service is not installed, 0 when its state cannot be read. */
BRIMLOWE_API int GetServiceStatus(void);

/* Runs the service tool with command as its one argument ("install",
 * "start"); true when the tool ends with exit code 0. */
BRIMLOWE_API bool RunServiceCommand(const char* command);

/* Writes a desktop entry file at linkPath that starts target with arguments
 * (passed as one argument, none when empty) and shows description. */
BRIMLOWE_API int32_t CreateShortcut(const char* target, const char* arguments, const char* description,
                                    const char* linkPath);

/* The number of links the service reports; -1 when the client tool failed. */
BRIMLOWE_API int GetNumLinks(void);

/* Link names, link data paths, port and host names are refused (failure
 * without a tool run) when they are empty, hold a double quote or a control
 * character, or begin with '-'; names and hosts also when they hold a blank or
 * begin with '/'. A buffer must be given with size 1 or more; it is written
 * only on success, cut to size less one byte and zero-terminated. */
BRIMLOWE_API bool GetLinkName(int index, char* buffer, int size);
BRIMLOWE_API LinkDetails GetDetails(const char* name);
BRIMLOWE_API bool Start(const char* name);
BRIMLOWE_API bool Stop(const char* name);
BRIMLOWE_API bool Enable(const char* name);
BRIMLOWE_API bool Disable(const char* name);
BRIMLOWE_API bool Remove(const char* name);
BRIMLOWE_API bool CreateSerialLink(const char* port, int baud, const char* dataPath, bool enabled, char* buffer,
                                   int size);
BRIMLOWE_API bool CreateTcpClientLink(const char* host, uint16_t port, const char* dataPath, bool enabled, char* buffer,
                                      int size);
BRIMLOWE_API bool CreateTcpServerLink(uint16_t port, const char* dataPath, bool enabled, char* buffer, int size);

#ifdef __cplusplus
}
#endif
