/* Built as C against the public header and linked to the shared library. */
#define _GNU_SOURCE
#include "servicelink/BrimloweApi.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Check counts failures instead of stopping, so one run reports them all and main turns the count
   into its exit code. */
static int failures = 0;

static void Check(int ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

int main(void)
{
    /* Every export resolves through the library. */
    void (*const exports[])(void) = {
        (void (*)(void))CreateSerialLink,    (void (*)(void))CreateShortcut, (void (*)(void))CreateTcpClientLink,
        (void (*)(void))CreateTcpServerLink, (void (*)(void))Disable,        (void (*)(void))Enable,
        (void (*)(void))GetDetails,          (void (*)(void))GetLinkName,    (void (*)(void))GetNumLinks,
        (void (*)(void))GetServiceStatus,    (void (*)(void))Remove,         (void (*)(void))RunServiceCommand,
        (void (*)(void))SetAppInfo,          (void (*)(void))Start,          (void (*)(void))Stop,
    };
    /* The casts only let functions of different types share one array; nothing is called through
       these pointers. */
    for (size_t i = 0; i < sizeof exports / sizeof exports[0]; ++i)
        Check(exports[i] != NULL, "export resolved");

    const char* tmp = getenv("TMPDIR");
    char path[4096];
    /* An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so path then holds the
       real name. */
    snprintf(path, sizeof path, "%s/brimlowe-c-XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (mkdtemp(path) == NULL) {
        perror("mkdtemp");
        return 1;
    }
    /* The tool's file name is put straight after the folder, so the separator has to be there. */
    strcat(path, "/");

    /* An empty tool folder: every tool run fails, and says so. */
    SetAppInfo(path);
    /* A result of -1 keeps a failed tool apart from a service with no links. */
    Check(GetNumLinks() == -1, "GetNumLinks fails without the tool");
    Check(!Start("link"), "Start fails without the tool");
    char buffer[16];
    memset(buffer, 'x', sizeof buffer);
    Check(!CreateTcpServerLink(9000, "/data", false, buffer, (int)sizeof buffer), "create fails");
    Check(buffer[0] == 'x', "buffer untouched on failure");
    LinkDetails details = GetDetails("link");
    /* A static object without an initialiser starts zeroed, which gives memcmp its reference. */
    static const LinkDetails zero;
    Check(memcmp(&details, &zero, sizeof details) == 0, "details all zero");

    rmdir(path);
    return failures == 0 ? 0 : 1;
}
