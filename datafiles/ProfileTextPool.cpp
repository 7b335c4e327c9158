#include "datafiles/ProfileTextPool.h"

#include "instrument/BcdClock.h"

#include <algorithm>

namespace datafiles {
namespace {
// More workers than this gain little, the run's own thread and the writes
// of the ".dat" file being the limit, and each keeps its own buffers.
constexpr unsigned kMostWorkers = 4;

// Tells the processor that this thread waits, so that it spares the core.
inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The pool's lock is held for a few instructions at a time: spinning for it
// costs far less than the sleep and wake-up of a thread that blocks on it.
std::unique_lock<std::mutex> Acquire(std::mutex& mutex)
{
    std::unique_lock lock(mutex, std::try_to_lock);
    for (int spins = 0; !lock.owns_lock() && spins < 200; ++spins) {
        Pause();
        lock.try_lock();
    }
    if (!lock.owns_lock())
        lock.lock();
    return lock;
}

void Reacquire(std::unique_lock<std::mutex>& lock)
{
    lock = Acquire(*lock.release());
}
} // namespace

int ProfileTextPool::DefaultWorkers()
{
    const unsigned processors = std::thread::hardware_concurrency();
    return static_cast<int>(processors > 1 ? std::min(processors - 1, kMostWorkers) : 0);
}

ProfileTextPool::ProfileTextPool(const ProfileFormat& format, LocaleTimes& times, const SentenceRun* sentences,
                                 int workers, size_t batchTexts)
    : m_batchTexts(std::max<size_t>(batchTexts, 1)), m_inFlightLimit(static_cast<size_t>(std::max(workers, 1)) + 1),
      m_format(format),
      m_makesSentences(sentences != nullptr), m_sentences{sentences ? sentences->headSerial : std::string(),
                                                          sentences ? sentences->velocityScale : 0, &m_format,
                                                          sentences ? sentences->beamAngle : format.beamAngle}
{
    // The workers read one table of velocity texts: one each would cost
    // more memory than the rest of the run.
    std::shared_ptr<const ProfileSentences::VelocityTexts> velocities;
    if (sentences)
        velocities = ProfileSentences::MakeVelocityTexts(sentences->velocityScale);
    for (int i = 0; i < std::max(workers, 1); ++i)
        m_workers.push_back(std::make_unique<Worker>(format, times, velocities));
    for (auto& worker : m_workers)
        m_threads.emplace_back([this, w = worker.get()] { Work(*w); });
}

ProfileTextPool::~ProfileTextPool()
{
    Drain();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_workReady.notify_all();
    for (std::thread& t : m_threads)
        t.join();
    for (OutputFile* file : m_owned)
        file->SetPending(nullptr);
}

void ProfileTextPool::Own(OutputFile* file)
{
    if (file && std::find(m_owned.begin(), m_owned.end(), file) == m_owned.end()) {
        file->SetPending(this);
        m_owned.push_back(file);
    }
}

void ProfileTextPool::Add(const uint8_t* bytes, size_t size, const Record& record, const Files& to)
{
    const std::array<OutputFile*, kLanes> files{to.dat, to.csv, to.nmea};
    if (m_current && m_current->files != files)
        Submit();
    if (!m_current) {
        m_current = NewBatch();
        m_current->files = files;
        const auto unused = static_cast<size_t>(std::count(files.begin(), files.end(), nullptr));
        m_current->lanesUsed = std::max<size_t>(kLanes - unused, 1);
        for (OutputFile* file : files)
            Own(file);
    }
    Batch& batch = *m_current;
    batch.items.push_back({batch.records.size(), size, record});
    batch.records.insert(batch.records.end(), bytes, bytes + size);
    if (batch.items.size() * batch.lanesUsed >= m_batchTexts || batch.records.size() * batch.lanesUsed >= kBatchBytes)
        Submit();
}

std::unique_ptr<ProfileTextPool::Batch> ProfileTextPool::NewBatch()
{
    const auto lock = Acquire(m_mutex);
    if (m_spare.empty())
        return std::make_unique<Batch>();
    std::unique_ptr<Batch> batch = std::move(m_spare.back());
    m_spare.pop_back();
    return batch;
}

void ProfileTextPool::Submit()
{
    if (!m_current)
        return;
    auto lock = Acquire(m_mutex);
    // Memory stays flat: a run that reads faster than its texts are made
    // waits, until half the batches in flight are written.
    if (InFlight() >= m_inFlightLimit)
        WaitUntilInFlight(lock, m_inFlightLimit / 2);
    m_current->sequence = m_submitted++;
    m_queue.push_back(std::move(m_current));
    // Queued batches wait for a worker that frees up, or for a few more.
    const bool wake = m_idleWorkers > 0 && (m_queue.size() >= kWakeAt || m_idleWorkers == Workers());
    lock.unlock();
    if (wake)
        m_workReady.notify_one();
}

void ProfileTextPool::Drain()
{
    Submit();
    auto lock = Acquire(m_mutex);
    WaitUntilInFlight(lock, 0);
}

void ProfileTextPool::WaitUntilInFlight(std::unique_lock<std::mutex>& lock, size_t count)
{
    m_wakeRunAt = count;
    m_progress.wait(lock, [&] { return InFlight() <= count; });
    m_wakeRunAt.reset();
}

void ProfileTextPool::Work(Worker& worker)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idleWorkers;
        m_workReady.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        --m_idleWorkers;
        if (m_queue.empty())
            return;
        std::unique_ptr<Batch> batch = std::move(m_queue.front());
        m_queue.pop_front();
        // Workers wake each other, sparing the run's thread.
        const bool more = !m_queue.empty() && m_idleWorkers > 0;
        lock.unlock();
        if (more)
            m_workReady.notify_one();
        Format(worker, *batch);
        Reacquire(lock);
        m_formatted.emplace(batch->sequence, std::move(batch));
        WriteReady(lock);
    }
}

void ProfileTextPool::Format(Worker& worker, Batch& batch) const
{
    ProfileWriter& writer = worker.writer;
    for (const Item& item : batch.items) {
        const uint8_t* bytes = batch.records.data() + item.offset;
        const Record& record = item.record;
        writer.SetLayout(record.beams, record.cells);
        if (batch.files[kDatLane])
            writer.ProfileBlock(batch.texts[kDatLane], bytes, record.burst, record.ensemble);
        if (batch.files[kCsvLane]) {
            base::SYSTEMTIME t{};
            instrument::BcdClockToSystemTime(0, t, bytes + 4);
            writer.CsvLine(batch.texts[kCsvLane], t, bytes, record.csvHeader);
        }
        if (batch.files[kNmeaLane])
            batch.texts[kNmeaLane] += worker.sentences.Format(m_sentences, record.sentences, bytes, item.size);
    }
}

void ProfileTextPool::WriteReady(std::unique_lock<std::mutex>& lock)
{
    for (bool wrote = true; wrote;) {
        wrote = false;
        for (size_t i = 0; i < kLanes; ++i) {
            LaneProgress& lane = m_lanes[i];
            if (!lane.writing && m_formatted.count(lane.written)) {
                WriteLane(lock, lane, i);
                wrote = true;
            }
        }
    }
}

void ProfileTextPool::WriteLane(std::unique_lock<std::mutex>& lock, LaneProgress& lane, size_t index)
{
    lane.writing = true;
    for (auto next = m_formatted.find(lane.written); next != m_formatted.end(); next = m_formatted.find(lane.written)) {
        Batch& batch = *next->second;
        if (OutputFile* file = batch.files[index]) {
            // A lane's file is its writer's alone: the run's thread touches
            // it only after a drain, and no other worker writes it meanwhile.
            lock.unlock();
            file->WriteOwed(batch.texts[index]);
            batch.texts[index].clear();
            Reacquire(lock);
        }
        ++lane.written;
        Retire();
    }
    lane.writing = false;
}

void ProfileTextPool::Retire()
{
    const uint64_t written =
        std::min_element(m_lanes.begin(), m_lanes.end(), [](const LaneProgress& a, const LaneProgress& b) {
            return a.written < b.written;
        })->written;
    for (; m_retired < written; ++m_retired) {
        auto done = m_formatted.find(m_retired);
        std::unique_ptr<Batch> batch = std::move(done->second);
        m_formatted.erase(done);
        batch->records.clear();
        batch->items.clear();
        m_spare.push_back(std::move(batch));
    }
    if (m_wakeRunAt && InFlight() <= *m_wakeRunAt)
        m_progress.notify_one();
}

} // namespace datafiles
