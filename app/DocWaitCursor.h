#pragma once

#include "app/DeployDoc.h"
#include "app/DocumentHost.h"

namespace app {

// The wait cursor for as long as a command talks to the instrument, ended on
// every path.
class CDeployDoc::WaitCursor {
public:
    explicit WaitCursor(CDocumentHost* host) : m_host(host)
    {
        if (m_host)
            m_host->SetWaitCursor(true);
    }
    ~WaitCursor() { End(); }
    void End()
    {
        if (m_host)
            m_host->SetWaitCursor(false);
        m_host = nullptr;
    }

private:
    CDocumentHost* m_host;
};

} // namespace app
