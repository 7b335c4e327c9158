#pragma once

#include "datafiles/ConversionTexts.h"
#include "datafiles/OutputFile.h"
#include "datafiles/ProfileOutputs.h"

#include <array>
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

// Formats the ".dat" blocks, ".csv" lines and sentences of a run's current
// profiles on worker threads, a batch of records at a time, and writes each
// batch to its files once the batches before it are written: the files hold
// what writers on the run's own thread would have written, byte for byte.
// The run's thread adds records; the files wait for the pool (PendingWrites)
// whenever anything else reaches them.
class ProfileTextPool final : public PendingWrites {
public:
    // A batch ends at this many texts (records times the files they go to),
    // or at this many record bytes times files: its texts grow with both,
    // and the batches in flight bound the run's memory.
    static constexpr size_t kBatchTexts = 160;
    static constexpr size_t kBatchBytes = 64 * 1024;
    // Batches queued before the run's thread wakes a worker: each wake-up
    // costs the run's thread about as much as formatting a few records.
    static constexpr size_t kWakeAt = 2;

    // The workers this machine gives a run: none on a single processor.
    static int DefaultWorkers();

    // Where one record's texts go; a null file takes none.
    struct Files {
        OutputFile* dat = nullptr;
        OutputFile* csv = nullptr;
        OutputFile* nmea = nullptr;
        bool operator==(const Files&) const = default;
    };
    struct Record {
        int beams = 0;
        int cells = 0;
        int burst = 0;
        int ensemble = 0;
        bool csvHeader = false;   // the ".csv" line comes after the header line
        SentenceLayout sentences; // read only for the sentences
    };

    // The workers' writers share `times`, which outlives the pool; the
    // sentences, if the pool makes any, take `sentences` as the run's values.
    ProfileTextPool(const ProfileFormat& format, LocaleTimes& times, const SentenceRun* sentences, int workers,
                    size_t batchTexts = kBatchTexts);
    ProfileTextPool(const ProfileTextPool&) = delete;
    ProfileTextPool& operator=(const ProfileTextPool&) = delete;
    // Writes what is owed, then stops the workers.
    ~ProfileTextPool();

    // The texts of one record of `size` bytes: its block, its line and its
    // sentences to `files`. The files stay set to this pool until it is
    // destroyed.
    void Add(const uint8_t* bytes, size_t size, const Record& record, const Files& files);
    void Drain() override;
    bool MakesSentences() const { return m_makesSentences; }

private:
    struct Item {
        size_t offset = 0; // in the batch's records
        size_t size = 0;
        Record record;
    };
    struct Worker {
        Worker(const ProfileFormat& format, LocaleTimes& times,
               std::shared_ptr<const ProfileSentences::VelocityTexts> velocities)
            : writer(format, &times), sentences(std::move(velocities))
        {
        }
        ProfileWriter writer;
        ProfileSentences sentences;
    };
    // Each file is written in the batches' order by one worker at a time,
    // while other workers write the other files.
    enum Lane : size_t { kDatLane, kCsvLane, kNmeaLane, kLanes };
    struct Batch {
        uint64_t sequence = 0;
        std::array<OutputFile*, kLanes> files{};
        std::vector<uint8_t> records;
        std::vector<Item> items;
        std::array<std::string, kLanes> texts;
        size_t lanesUsed = 0; // lanes with a file
    };
    struct LaneProgress {
        uint64_t written = 0; // batches of this lane written, in order
        bool writing = false; // a worker is writing this lane
    };

    void Submit();
    void Work(Worker& worker);
    void Format(Worker& worker, Batch& batch) const;
    // Writes, in order, every formatted batch of a lane whose turn has come;
    // a worker that finds a lane idle with its next batch ready writes it.
    void WriteReady(std::unique_lock<std::mutex>& lock);
    void WriteLane(std::unique_lock<std::mutex>& lock, LaneProgress& lane, size_t index);
    // Hands the batches every lane has written back to the spares.
    void Retire();
    std::unique_ptr<Batch> NewBatch();
    void Own(OutputFile* file);
    void WaitUntilInFlight(std::unique_lock<std::mutex>& lock, size_t count);
    int Workers() const { return static_cast<int>(m_threads.size()); }
    size_t InFlight() const { return static_cast<size_t>(m_submitted - m_retired); }

    const size_t m_batchTexts;
    const size_t m_inFlightLimit;
    const ProfileFormat m_format;
    const bool m_makesSentences;
    const SentenceRun m_sentences; // its format is the pool's own
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::unique_ptr<Batch> m_current; // filled by the run's thread, not yet submitted
    std::vector<OutputFile*> m_owned;

    // Wake-ups are few and targeted: each costs more than a small batch.
    std::mutex m_mutex;
    std::condition_variable m_workReady; // a batch queued, or stopping
    std::condition_variable m_progress;  // batches written while the run's thread waits
    std::deque<std::unique_ptr<Batch>> m_queue;
    // By sequence, until every lane has written them.
    std::map<uint64_t, std::unique_ptr<Batch>> m_formatted;
    // Written batches kept with their buffers' room: fresh pages for every
    // batch would cost more than formatting it.
    std::vector<std::unique_ptr<Batch>> m_spare;
    uint64_t m_submitted = 0; // batches handed to the workers
    uint64_t m_retired = 0;   // batches written to every file, in order
    std::array<LaneProgress, kLanes> m_lanes;
    int m_idleWorkers = 0;
    // The run's thread sleeps until no more than this many are in flight.
    std::optional<size_t> m_wakeRunAt;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace datafiles
