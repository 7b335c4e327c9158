#pragma once

#include "datafiles/ExportFileTypes.h"

#include <cstdint>
#include <string>

namespace datafiles {

class CQzFile;

// The writers the conversion run calls besides the current-profile lines it
// formats itself: the summary header, the state log, the per-beam cell files,
// the sentences, the repair and truncation offers, and every record kind
// other than the current profiles. Each does nothing until an implementation
// plugs in, so that the run's dispatch stays in one place.
class ConversionWriters {
public:
    virtual ~ConversionWriters() = default;

    virtual bool OpenStateLog(CQzFile&, const std::string& /*base*/) { return true; }
    virtual void LogStateEvents(CQzFile&, const uint8_t* /*record*/, double /*windowStart*/) {}
    virtual void CloseStateLog(CQzFile&) {}
    virtual void WriteSummaryHeader(CQzFile&, const std::string& /*base*/, ExportFileTypes) {}
    virtual void OfferTruncation(CQzFile&) {}
    // Writes a repaired copy; true with `path` naming it.
    virtual bool RepairHeader(CQzFile&, std::string& /*path*/) { return false; }
    // The per-beam files and the .sen line of a raw profile record.
    virtual void WriteCellFiles(CQzFile&, const uint8_t* /*record*/, ExportFileTypes, int /*burst*/, int /*sample*/) {}
    // Appends the sentences of a raw profile record.
    virtual void FormatProfileNmea(CQzFile&, std::string& /*out*/, const uint8_t* /*record*/, int /*burst*/,
                                   int /*sample*/)
    {
    }
    // A record of an id that the run does not convert itself, after its
    // framing, size and checksum tests (`valid` false: a failed checksum).
    // False ends the run with `errorText`.
    virtual bool ConvertRecord(CQzFile&, const uint8_t* /*record*/, int /*size*/, bool /*valid*/,
                               std::string& /*errorText*/)
    {
        return true;
    }
};

} // namespace datafiles
