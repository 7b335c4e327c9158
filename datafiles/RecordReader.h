#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace datafiles {

// Read-only access to a data file through one large window, so that stepping
// a byte past a rejected record head or rereading a record costs no system
// call. Positions are absolute file offsets.
class RecordReader {
public:
    static constexpr size_t kDefaultWindow = 1 << 20;

    explicit RecordReader(size_t window = kDefaultWindow) : m_window(window) {}
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;
    ~RecordReader();

    // errno of the failure, or 0.
    int Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Size when opened, or -1 when it could not be read.
    int64_t Size() const { return m_size; }

    int64_t Position() const { return m_position; }
    void Seek(int64_t position);
    void Skip(int64_t bytes) { Seek(m_position + bytes); }

    // Up to `count` bytes from the position (never more than the window);
    // `available` gets how many there are, fewer only at the end of the file
    // or after a read error. The position does not move.
    const uint8_t* Peek(size_t count, size_t& available);
    // Copies up to `count` bytes from `position` into `out`; the count read.
    size_t ReadAt(int64_t position, uint8_t* out, size_t count);
    // errno of the last failed read, or 0.
    int Error() const { return m_error; }

private:
    int m_fd = -1;
    size_t m_window;
    int64_t m_size = -1;
    int64_t m_position = 0;
    int64_t m_bufferStart = 0; // file offset of m_buffer[0]
    size_t m_bufferFill = 0;
    int m_error = 0;
    std::vector<uint8_t> m_buffer;
};

} // namespace datafiles
