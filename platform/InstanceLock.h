#pragma once

#include <string>

namespace platform {

// The running instance's number: the lowest one no other running instance
// holds, each held by a lock on its own file. The system gives a lock back
// when its process ends, so a crash frees its number too.
class CInstanceLock {
public:
    static constexpr int kMaxInstances = 100;

    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // Takes the lowest free number in the folder; -1 when none can be held
    // (folder missing or not writable, or every number taken).
    int Acquire(const std::string& folder, const std::string& name);
    void Release();
    int Number() const { return m_number; }

    // The user's runtime folder, else the system's temporary folder.
    static std::string DefaultFolder();

private:
    int m_fd = -1;
    int m_number = -1;
};

} // namespace platform
