#include "datafiles/ProfileTextPool.h"

#include "instrument/BcdClock.h"

#include <algorithm>

namespace datafiles {
namespace {
// More workers than this gain little: the run's own thread and the writes
// become the limit.
constexpr unsigned kMostWorkers = 4;
} // namespace

int ProfileTextPool::DefaultWorkers()
{
    const unsigned processors = std::thread::hardware_concurrency();
    return static_cast<int>(processors > 1 ? std::min(processors - 1, kMostWorkers) : 0);
}

ProfileTextPool::ProfileTextPool(const ProfileFormat& format, LocaleTimes& times, int workers, size_t batchRecords)
    : m_batchRecords(std::max<size_t>(batchRecords, 1)), m_inFlightLimit(static_cast<size_t>(std::max(workers, 1)) + 2)
{
    for (int i = 0; i < std::max(workers, 1); ++i)
        m_writers.push_back(std::make_unique<ProfileWriter>(format, &times));
    for (auto& writer : m_writers)
        m_threads.emplace_back([this, w = writer.get()] { Work(*w); });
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

void ProfileTextPool::Add(const uint8_t* record, size_t size, int beams, int cells, int burst, int ensemble,
                          OutputFile* dat, OutputFile* csv, bool csvHeader)
{
    if (m_current && (m_current->dat != dat || m_current->csv != csv))
        Submit();
    if (!m_current) {
        m_current = NewBatch();
        m_current->dat = dat;
        m_current->csv = csv;
        Own(dat);
        Own(csv);
    }
    Batch& batch = *m_current;
    batch.items.push_back({batch.records.size(), beams, cells, burst, ensemble, csvHeader});
    batch.records.insert(batch.records.end(), record, record + size);
    if (batch.items.size() >= m_batchRecords)
        Submit();
}

std::unique_ptr<ProfileTextPool::Batch> ProfileTextPool::NewBatch()
{
    std::lock_guard lock(m_mutex);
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
    std::unique_lock lock(m_mutex);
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
    std::unique_lock lock(m_mutex);
    WaitUntilInFlight(lock, 0);
}

void ProfileTextPool::WaitUntilInFlight(std::unique_lock<std::mutex>& lock, size_t count)
{
    m_wakeRunAt = count;
    m_progress.wait(lock, [&] { return InFlight() <= count; });
    m_wakeRunAt.reset();
}

void ProfileTextPool::Work(ProfileWriter& writer)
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
        Format(writer, *batch);
        lock.lock();
        const uint64_t sequence = batch->sequence;
        m_formatted.emplace(sequence, std::move(batch));
        if (!m_writing && sequence == m_written)
            WriteReady(lock);
    }
}

void ProfileTextPool::Format(ProfileWriter& writer, Batch& batch)
{
    for (const Item& item : batch.items) {
        const uint8_t* record = batch.records.data() + item.offset;
        writer.SetLayout(item.beams, item.cells);
        if (batch.dat)
            writer.ProfileBlock(batch.datText, record, item.burst, item.ensemble);
        if (batch.csv) {
            base::SYSTEMTIME t{};
            instrument::BcdClockToSystemTime(0, t, record + 4);
            writer.CsvLine(batch.csvText, t, record, item.csvHeader);
        }
    }
}

void ProfileTextPool::WriteReady(std::unique_lock<std::mutex>& lock)
{
    m_writing = true;
    for (auto next = m_formatted.find(m_written); next != m_formatted.end(); next = m_formatted.find(m_written)) {
        std::unique_ptr<Batch> batch = std::move(next->second);
        m_formatted.erase(next);
        // The files are the writer's alone: the run's thread touches them
        // only after a drain, and no other worker writes meanwhile.
        lock.unlock();
        if (batch->dat)
            batch->dat->WriteOwed(batch->datText);
        if (batch->csv)
            batch->csv->WriteOwed(batch->csvText);
        batch->records.clear();
        batch->items.clear();
        batch->datText.clear();
        batch->csvText.clear();
        lock.lock();
        ++m_written;
        m_spare.push_back(std::move(batch));
        if (m_wakeRunAt && InFlight() <= *m_wakeRunAt)
            m_progress.notify_one();
    }
    m_writing = false;
}

} // namespace datafiles
