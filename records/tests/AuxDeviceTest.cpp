/*
 * Checks the byte layout of one auxiliary device's settings record and the list that holds such
 * records. The record is tested both through its accessors and at raw byte offsets, since the two
 * have to agree. The list tests cover adding, removing and a stored count that lies outside the
 * list's capacity.
 */
#include "records/AuxDevice.h"

#include <gtest/gtest.h>

using namespace records;

TEST(AuxDeviceRecord, NewDeviceCarriesTheDefaultSerialSettingsAtTheirOffsets)
{
    const AuxDeviceRecord r = AuxDeviceRecord::MakeDefault(1);
    const auto& b = r.Bytes();
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[16], 1); // time-out
    EXPECT_EQ(b[20], 8); // latency timer
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[48])), "COM1");
    EXPECT_EQ(b[68] | (b[69] << 8), 9600);
    EXPECT_EQ(b[76], 8);
    EXPECT_EQ(b[77], 0);
    EXPECT_EQ(b[78], 0);
    EXPECT_EQ(b[79], 2); // no flow control
    EXPECT_EQ(r.GetCommPort(), "COM1");

    AuxDeviceRecord longName = r;
    longName.SetCommPort("/dev/serial/by-id/usb-a-very-long-name");
    // The name field runs from byte 48 to byte 67, so 19 characters and the terminator fill it
    // exactly.
    EXPECT_EQ(longName.GetCommPort().size(), 19u);  // keeps its terminator
    EXPECT_EQ(longName.Bytes()[68], r.Bytes()[68]); // and the baud rate behind it
}

TEST(AuxDeviceList, AddsEachTypeOnceAndRemovesKeepingTheOrder)
{
    AuxDeviceList list;
    EXPECT_EQ(list.Add(1), 0);
    EXPECT_EQ(list.Add(1), -1); // LoadCell twice adds one device
    EXPECT_EQ(list.Add(0), 1);
    EXPECT_EQ(list.Add(2), 2);
    EXPECT_EQ(list.m_count, 3);

    list.m_devices[2].SetBaudRate(115200);
    list.RemoveAt(0);
    ASSERT_EQ(list.m_count, 2);
    EXPECT_EQ(list.m_devices[0].GetType(), 0);
    EXPECT_EQ(list.m_devices[1].GetType(), 2);
    EXPECT_EQ(list.m_devices[1].GetBaudRate(), 115200); // the former third keeps its settings
    // An index past the last device removes nothing.
    list.RemoveAt(5);
    EXPECT_EQ(list.m_count, 2);
    list.RemoveAll();
    EXPECT_EQ(list.m_count, 0);

    EXPECT_STREQ(AuxDeviceTypeName(2), "NMEA out");
    EXPECT_STREQ(AuxDeviceTypeName(3), "");
    EXPECT_STREQ(AuxDeviceTypeName(9), "");
}

TEST(AuxDeviceList, CountFromTheSettingsOutsideTheRecordsStaysInside)
{
    struct Case {
        int32_t stored;
        int afterAdd;
        int afterRemove;
    };
    // A negative count acts as an empty list. At 10 or above Add changes nothing, and RemoveAt
    // first brings 12 down to the capacity of 10, then takes one away.
    const Case cases[] = {{-3, 1, 0}, {12, 12, 9}, {10, 10, 9}};
    for (const Case& c : cases) {
        AuxDeviceList list;
        list.m_count = c.stored;
        list.Add(1);
        EXPECT_EQ(list.m_count, c.afterAdd) << c.stored;
        list.RemoveAt(0);
        EXPECT_EQ(list.m_count, c.afterRemove) << c.stored;
        EXPECT_LE(list.Count(), AuxDeviceList::kMaxDevices);
    }
}
