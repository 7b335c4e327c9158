#pragma once

#include "displays/ChartSource.h"
#include "platform/LogFont.h"

#include <cstdint>
#include <string>

namespace displays {

// The five data-view colours of the document's scheme, as colour references
// (0x00BBGGRR).
struct DataViewColors {
    uint32_t labelText = 0x626262;
    uint32_t valueText = 0x000000;
    uint32_t background = 0xF3F3F3;
    uint32_t frame = 0x1E1E1E;
    uint32_t valueBox = 0xDDDDDD;
};

// The link's disk recording as one read: its file and its size in bytes.
struct RecordingState {
    std::string path;
    uint64_t length = 0;
};

// What the tables and the profile list read of the document, and the view
// font they write back. Read on the window's thread only.
class CDataSource {
public:
    virtual ~CDataSource() = default;

    virtual const planning::CConfig& Plan() const = 0;
    // The link's configuration image, and whether the link has filled it.
    virtual const instrument::CQzConf& LinkConf() const = 0;
    virtual bool IsLinkConfigLoaded() const = 0;
    // The document's own configuration image.
    virtual const instrument::CQzConf& DocConf() const = 0;
    virtual const records::CCurrentData& CurrentData() const = 0;
    virtual const records::CSensorData& SensorData() const = 0;
    virtual const records::CWaveData& WaveData() const = 0;
    virtual int WaveSampleIndex() const = 0;
    virtual const records::CAnalogInput& AnalogInput(int input) const = 0; // 0 or 1
    virtual AnalogDisplay AnalogScaling(int input) const = 0;

    virtual DataViewColors ViewColors() const = 0;
    virtual platform::LogFont ViewFont() const = 0;
    virtual void SetViewFont(const platform::LogFont& font) = 0;

    virtual bool IsCollecting() const = 0;
    virtual bool IsPlayingBack() const = 0;
    virtual bool IsDiskRecording() const = 0;
    virtual RecordingState Recording() const = 0;
    // The file name the status table shows while no recording runs.
    virtual std::string FileNameText() const = 0;

    // The memory-card module of the link: its presence, capacity in bytes
    // and version text.
    virtual bool HasMemoryCardModule() const = 0;
    virtual uint64_t MemoryCardCapacity() const = 0;
    virtual std::string SdCardVersion() const = 0;

    virtual bool ProdOption() const = 0; // "prod"
    virtual bool XOption() const = 0;    // "x"

    // The deployment summary for now: CR LF terminated lines.
    virtual std::string DeploymentSummary() = 0;
};

} // namespace displays
