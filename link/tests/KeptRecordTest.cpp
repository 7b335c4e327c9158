#include "link/KeptRecord.h"

#include <gtest/gtest.h>

#include <vector>

namespace devlink {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(const CKeptRecord<8>& kept)
{
    return Bytes(kept.begin(), kept.end());
}

TEST(KeptRecord, HoldsTheLastRecordAndZerosWhateverWasWrittenBefore)
{
    CKeptRecord<8> kept;
    const uint8_t record[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    kept.KeepHead(record, 10); // a longer record leaves its head
    EXPECT_EQ(Of(kept), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    kept.KeepHead(record + 4, 3);
    EXPECT_EQ(Of(kept), (Bytes{5, 6, 7, 0, 0, 0, 0, 0}));
    kept.KeepWhole(record, 9); // does not fit: the copy stays
    EXPECT_EQ(Of(kept), (Bytes{5, 6, 7, 0, 0, 0, 0, 0}));

    kept[7] = 0x77; // written from outside
    kept.KeepWhole(record, 2);
    EXPECT_EQ(Of(kept), (Bytes{1, 2, 0, 0, 0, 0, 0, 0}));
}

} // namespace
} // namespace devlink
