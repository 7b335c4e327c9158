/*
 * Builds a view only over a record that passes validation, with the framed length as its bound,
 * and reads floats through a bit copy.
 */
#include "records/RecordView.h"

#include <cstring>

namespace records {

RecordView RecordView::Framed(const uint8_t* record, size_t available, int beams)
{
    if (record == nullptr || !instrument::IsValidRecord(record, available, beams))
        return {};
    return RecordView(record, instrument::RecordLength(record, beams));
}

float RecordView::F32(size_t at) const
{
    const uint32_t bits = U32(at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace records
