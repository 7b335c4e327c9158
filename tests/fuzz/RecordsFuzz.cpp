// Feeds arbitrary framed records into every record decoder and formatter.
//
// Input: one configuration byte, the expected cells, then records, each as
// id, a 16-bit payload length, a 16-bit size word and the payload. Each
// record is framed with a right checksum (so it reaches the decoders) and is
// also fed as raw bytes as it stands.
#include "records/AnalogInput.h"
#include "records/CurrentData.h"
#include "records/INSData.h"
#include "records/SensorData.h"
#include "records/WaveData.h"
#include "instrument/testkit/RecordBuilder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace records;

namespace {

// Holds one decoder of each kind, reused for every input of the process. Configure sets them up
// from the first two input bytes, Feed then hands each record to all four whatever its id, and
// Format runs once after the last record on the state they have accumulated. Configure must come
// first, because decoding and formatting work under its settings.
struct Records {
    CCurrentData current;
    CSensorData sensor;
    CWaveData wave;
    CINSData ins;
};

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    // Past the end this gives 0 and does not advance, so a record header cut short reads as zeros.
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    std::vector<uint8_t> Bytes(size_t n)
    {
        // Clamps the request to what is left: with 10 bytes and m_pos at 7, asking for 20 returns
        // 3.
        n = std::min(n, m_size - std::min(m_pos, m_size));
        std::vector<uint8_t> out(m_data + m_pos, m_data + m_pos + n);
        m_pos += n;
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Bits are shared between settings, so some combinations are tied. A config of 0x2D gives 2 beams,
// averaging, second generation and high resolution on, no z cell, instrument type 1, coordinate
// system 0 and analog kind 1. As bit 5 is also the lowest bit of the type, high resolution comes
// with odd types only.
void Configure(Records& r, uint8_t config, uint8_t cells)
{
    r.current.Init();
    r.current.m_nBeams = (config & 0x03) + 1;
    r.current.m_nCells = cells;
    r.current.m_averaging = (config >> 2) & 1;
    r.current.m_secondGeneration = (config >> 3) & 1;
    r.current.m_zCell = (config >> 4) & 1;
    r.current.m_highResolution = (config >> 5) & 1;
    r.current.m_instrumentType = config >> 5;
    r.current.m_coordinateSystem = config % 3;
    r.current.m_analogInput1Kind = r.current.m_analogInput2Kind = config & 0x03;
    r.sensor.Init();
    r.sensor.m_instrumentType = config >> 5;
    r.sensor.m_averaging = (config >> 2) & 1;
    r.sensor.m_soundSpeedMode = (config >> 4) & 1;
    r.sensor.m_analogInput1Kind = r.sensor.m_analogInput2Kind = config & 0x03;
    r.wave.CopyFrom(CWaveData{});
    r.wave.m_repeatInvalid = (config >> 6) & 1;
    r.wave.m_headFrequency = 1000000.0;
    r.wave.m_beamAngle = 25.0;
    r.wave.m_analogInput1Kind = config & 0x03;
    r.ins.Reset();
}

void Feed(Records& r, const std::vector<uint8_t>& record, bool valid)
{
    const base::SYSTEMTIME t{2024, 1, 1, 2, 3, 4, 5, 6};
    // Raw bytes go in with a null time, so the decoders are also run without a timestamp.
    const base::SYSTEMTIME* time = valid ? &t : nullptr;
    r.current.Decode(time, record.data(), record.size());
    r.sensor.Decode(time, record.data(), record.size());
    r.wave.Decode(time, record.data(), record.size(), valid);
    r.ins.Decode(time, record.data(), record.size());
}

void Format(Records& r)
{
    CAnalogInput scaler;
    // Beams number at most 4, so -1 and 4 try the formatters just outside the zero-based range 0
    // to 3.
    for (int beam = -1; beam <= 4; ++beam) {
        r.current.FormatVelocityLine(beam, 0, 1);
        r.current.FormatAmplitudeLine(beam, -1, 0);
        r.current.FormatCorrelationLine(beam, 0, 1);
    }
    r.current.FormatProfileLine(0, 1);
    r.current.FormatCsvHeader(";");
    r.current.FormatSpeedDirectionLine(";");
    r.current.FormatNmeaCells();
    r.sensor.FormatSensorLine(&scaler, nullptr, true, 0, 1);
    r.sensor.FormatCsvFields(";", &scaler, &scaler);
    r.sensor.FormatNmeaSensors(nullptr, &scaler);
    r.sensor.FinishAverage();
    r.wave.FinishBurst();
    const double v[3] = {1, 2, 3};
    double out[3], heading, pitch, roll;
    r.ins.ComputeAttitude(v, out, heading, pitch, roll);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto records = std::make_unique<Records>();
    Records& r = *records;
    Input in(data, size);
    const uint8_t config = in.Byte();
    Configure(r, config, in.Byte());
    // Each pass takes at least the id byte, so the loop ends however short the last record is.
    while (!in.Empty()) {
        const uint8_t id = in.Byte();
        // The remainder keeps the length below kMaxRecordSize; Bytes may shorten it further.
        const size_t length = in.Word() % instrument::kMaxRecordSize;
        const uint16_t sizeWord = in.Word();
        const std::vector<uint8_t> payload = in.Bytes(length);
        testkit::RecordBuilder builder(id);
        builder.Payload(payload);
        // The top bit decides whether the size field is overridden: 0x8005 passes 5 to SizeWords,
        // whatever the payload's length, while 0x0005 leaves the builder's own size.
        if (sizeWord & 0x8000)
            builder.SizeWords(sizeWord & 0x7FFF);
        Feed(r, builder.Build(), true);
        // The same payload again without its frame, so its first bytes stand where a header would.
        Feed(r, payload, false);
    }
    // Runs even when no record followed the two setup bytes, so the formatters also meet decoders
    // that were only configured.
    Format(r);
    return 0;
}
