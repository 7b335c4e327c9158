#pragma once

#include "datafiles/OutputFile.h"
#include "datafiles/ProfileOutputs.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace datafiles {

// Formats the ".dat" blocks and ".csv" lines of a run's current profiles on
// worker threads, a batch of records at a time, and writes each batch to
// its files once the batches before it are written: the files hold what a
// writer on the run's own thread would have written, byte for byte.
// The run's thread adds records; the files wait for the pool (PendingWrites)
// whenever anything else reaches them.
class ProfileTextPool final : public PendingWrites {
public:
    static constexpr size_t kBatchRecords = 64;
    // Batches queued before the run's thread wakes a worker: each wake-up
    // costs the run's thread about as much as formatting a few records.
    static constexpr size_t kWakeAt = 2;

    // The workers this machine gives a run: none on a single processor.
    static int DefaultWorkers();

    // The workers' writers share `times`, which outlives the pool.
    ProfileTextPool(const ProfileFormat& format, LocaleTimes& times, int workers, size_t batchRecords = kBatchRecords);
    ProfileTextPool(const ProfileTextPool&) = delete;
    ProfileTextPool& operator=(const ProfileTextPool&) = delete;
    // Writes what is owed, then stops the workers.
    ~ProfileTextPool();

    // The texts of one record of `size` bytes in the layout of `beams` and
    // `cells`: its block to `dat` and its line, after the header line when
    // `csvHeader`, to `csv` (either may be null). The files stay set to this
    // pool until it is destroyed.
    void Add(const uint8_t* record, size_t size, int beams, int cells, int burst, int ensemble, OutputFile* dat,
             OutputFile* csv, bool csvHeader);
    void Drain() override;

private:
    struct Item {
        size_t offset = 0; // in the batch's records
        int beams = 0;
        int cells = 0;
        int burst = 0;
        int ensemble = 0;
        bool csvHeader = false;
    };
    struct Batch {
        uint64_t sequence = 0;
        OutputFile* dat = nullptr;
        OutputFile* csv = nullptr;
        std::vector<uint8_t> records;
        std::vector<Item> items;
        std::string datText;
        std::string csvText;
    };

    void Submit();
    void Work(ProfileWriter& writer);
    static void Format(ProfileWriter& writer, Batch& batch);
    // Writes, in order, every formatted batch whose turn has come; the
    // worker that finds its batch next in turn writes, the others go on.
    void WriteReady(std::unique_lock<std::mutex>& lock);
    std::unique_ptr<Batch> NewBatch();
    void Own(OutputFile* file);
    void WaitUntilInFlight(std::unique_lock<std::mutex>& lock, size_t count);
    int Workers() const { return static_cast<int>(m_threads.size()); }
    size_t InFlight() const { return static_cast<size_t>(m_submitted - m_written); }

    const size_t m_batchRecords;
    const size_t m_inFlightLimit;
    std::vector<std::unique_ptr<ProfileWriter>> m_writers;
    std::unique_ptr<Batch> m_current; // filled by the run's thread, not yet submitted
    std::vector<OutputFile*> m_owned;

    // Wake-ups are few and targeted: each costs more than a small batch.
    std::mutex m_mutex;
    std::condition_variable m_workReady; // a batch queued, or stopping
    std::condition_variable m_progress;  // batches written while the run's thread waits
    std::deque<std::unique_ptr<Batch>> m_queue;
    std::map<uint64_t, std::unique_ptr<Batch>> m_formatted; // by sequence, waiting for their turn
    // Written batches kept with their buffers' room: fresh pages for every
    // batch would cost more than formatting it.
    std::vector<std::unique_ptr<Batch>> m_spare;
    uint64_t m_submitted = 0; // batches handed to the workers
    uint64_t m_written = 0;   // batches written, in order
    bool m_writing = false;   // a worker is writing
    int m_idleWorkers = 0;
    // The run's thread sleeps until no more than this many are in flight.
    std::optional<size_t> m_wakeRunAt;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace datafiles
