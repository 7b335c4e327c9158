/*
 * Checks how the settings travel between the profile and memory: defaults for absent keys, limits
 * on stored values, the list of auxiliary devices and a separate section for each program
 * instance. Most tests use a profile in memory; the last one goes through a real file. Load fills
 * the object from a section and the machine's defaults, and Save writes it back. Both also remove
 * device keys that are no longer used, so a test on the device list has to look at the profile as
 * well as the object.
 */
#include "app/DeploySettings.h"

#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <string>

namespace app {
namespace {

// These defaults depend on the machine, so the caller passes them to Load. The fixed values let
// the tests recognise where a folder or font came from.
CDeploySettings::Defaults MachineDefaults()
{
    CDeploySettings::Defaults d;
    d.dataFolder = "/home/ann/Quorvel/Data/";
    d.messageFont.height = -12;
    d.messageFont.faceName = "Sans";
    return d;
}

// The profile is not const because loading can delete keys from it, as the test on the device list
// shows.
CDeploySettings Loaded(platform::MemoryProfile& profile, const std::string& section = "Settings")
{
    CDeploySettings s;
    s.Load(profile, section, MachineDefaults());
    return s;
}

TEST(DeploySettings, AnEmptyProfileGivesTheDefaultsAndSavesEveryValue)
{
    platform::MemoryProfile profile;
    CDeploySettings s = Loaded(profile);
    EXPECT_EQ(s.m_frequency, 2000000);
    EXPECT_EQ(s.m_serialPort, "COM1");
    EXPECT_EQ(s.m_baudRate, 9600);
    EXPECT_EQ(s.m_commTimeout, 1);
    EXPECT_EQ(s.m_latencyTimer, 8);
    EXPECT_EQ(s.m_ipAddress, "127.0.0.1");
    EXPECT_EQ(s.m_modemConfig, "ATM0&D2");
    EXPECT_DOUBLE_EQ(s.m_timeConst, 5.0);
    EXPECT_DOUBLE_EQ(s.m_maxFileSize, 1.38);
    EXPECT_EQ(s.m_colorScheme, 2);
    EXPECT_EQ(s.m_dataFolder, "/home/ann/Quorvel/Data/");
    // One default data folder serves for both the data and the ASCII folder.
    EXPECT_EQ(s.m_asciiFolder, "/home/ann/Quorvel/Data/");
    EXPECT_EQ(s.m_logFont.faceName, "Sans");
    EXPECT_EQ(s.m_auxDevices.Count(), 0);
    EXPECT_EQ(s.m_ctSensorPort.GetCommPort(), "COM1");
    EXPECT_EQ(s.m_ctSensorPort.GetTimeout(), 9600);
    EXPECT_EQ(s.m_ctSensorPort.GetFlowCtrl(), 2);
    EXPECT_EQ(s.m_analogScaling[1].label, "Analog In2");
    EXPECT_DOUBLE_EQ(s.m_analogScaling[0].unitMax, 65535.0);
    EXPECT_EQ(s.m_offlineExport.ignoreTimeDiscrepancies, 1);
    EXPECT_EQ(s.m_onlineExport.ignoreTimeDiscrepancies, 0);

    s.Save(profile, "Settings");
    // These numbers are stored as text with two decimals, so 5.0 is written as "5.00".
    EXPECT_EQ(profile.GetString("Settings", "TimeConst", ""), "5.00");
    EXPECT_EQ(profile.GetString("Settings", "MaxFileSize", ""), "1.38");
    EXPECT_EQ(profile.GetString("Settings", "Frequency", ""), "2000000");
    EXPECT_EQ(profile.GetInt("Settings", "AutoDownload", -1), 0);
    EXPECT_EQ(profile.GetInt("Settings", "BaudSearch", -1), 1);
    // A font is stored as thirteen numbers and the face name; the first number is the height, here
    // -12.
    EXPECT_EQ(profile.GetString("Settings", "LogFont2", ""), "-12 0 0 0 0 0 0 0 0 0 0 0 0 Sans");
    EXPECT_EQ(profile.GetInt("Settings/OfflineExport", "FileTypes", 0), 20481);
    EXPECT_EQ(profile.GetString("Settings/AnalogScaling", "Label1", ""), "Analog In1");
}

// The values differ from the defaults, so one that was not saved would show up as its default
// after the load.
TEST(DeploySettings, ChangedValuesSurviveASaveAndALoad)
{
    platform::MemoryProfile profile;
    CDeploySettings s = Loaded(profile);
    s.m_serialPort = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    s.m_baudRate = 115200;
    s.m_commTimeout = 7;
    s.m_timeConst = 2.25;
    s.m_diskFile = "/data/run";
    s.m_autoDownload = 1;
    s.m_colorScheme = 3;
    s.m_tabFont.faceName = "Courier";
    s.m_auxDevices.Add(1);
    s.m_auxDevices.m_devices[0].SetCommPort("/dev/ttyUSB1");
    s.m_auxDevices.m_devices[0].SetBaudRate(19200);
    s.m_analogScaling[1].label = "Oxygen";
    s.m_analogScale[0] = 2.5;
    s.m_onlineExport.delimiter = ",";
    s.m_zun.cell = 4;
    s.m_zun.loadFactor = 0.125;
    s.m_zun.twoBeams = 1;
    s.m_supportPage = "https://example.org/help";
    s.Save(profile, "Settings");
    EXPECT_EQ(profile.GetString("Settings/Zun", "Cell", ""), "4");

    // A second object is loaded, so the comparison cannot be satisfied by values still held in the
    // first.
    const CDeploySettings back = Loaded(profile);
    EXPECT_EQ(back.m_serialPort, s.m_serialPort); // a whole device path
    EXPECT_EQ(back.m_baudRate, 115200);
    EXPECT_EQ(back.m_commTimeout, 7);
    EXPECT_DOUBLE_EQ(back.m_timeConst, 2.25);
    EXPECT_EQ(back.m_diskFile, "/data/run");
    // This is the one value here that must not survive: 1 was set before the save, and 0 comes
    // back.
    EXPECT_EQ(back.m_autoDownload, 0); // every run starts without it
    EXPECT_EQ(back.m_colorScheme, 3);
    EXPECT_EQ(back.m_tabFont.faceName, "Courier");
    ASSERT_EQ(back.m_auxDevices.Count(), 1);
    EXPECT_EQ(back.m_auxDevices.m_devices[0].GetType(), 1);
    EXPECT_EQ(back.m_auxDevices.m_devices[0].GetCommPort(), "/dev/ttyUSB1");
    EXPECT_EQ(back.m_auxDevices.m_devices[0].GetBaudRate(), 19200);
    EXPECT_EQ(back.m_analogScaling[1].label, "Oxygen");
    EXPECT_DOUBLE_EQ(back.m_analogScale[0], 2.5);
    EXPECT_EQ(back.m_onlineExport.delimiter, ",");
    EXPECT_EQ(back.m_zun.cell, 4);
    EXPECT_DOUBLE_EQ(back.m_zun.loadFactor, 0.125);
    EXPECT_EQ(back.m_zun.twoBeams, 1);
    EXPECT_EQ(back.m_supportPage, "https://example.org/help");
}

// A number outside its range falls back to the default and is not moved to the nearest limit: 3601
// seconds becomes 1, while 3600 is kept. The latency timer does the same above 255. Text that is
// no number reads as 0, and the baud rate keeps that 0.
TEST(DeploySettings, StoredTextsThatAreNoGoodValues)
{
    struct Case {
        const char* key;
        const char* stored;
        // A pointer to member lets one loop check a different field in each case.
        int32_t CDeploySettings::*field;
        int32_t loaded;
    };
    const Case cases[] = {
        {"BaudRate", "abc", &CDeploySettings::m_baudRate, 0},
        {"LatencyTimer", "0", &CDeploySettings::m_latencyTimer, 8},
        {"LatencyTimer", "256", &CDeploySettings::m_latencyTimer, 8},
        {"LatencyTimer", "255", &CDeploySettings::m_latencyTimer, 255},
        {"CommTimeout", "0", &CDeploySettings::m_commTimeout, 1},
        {"CommTimeout", "3601", &CDeploySettings::m_commTimeout, 1},
        {"CommTimeout", "3600", &CDeploySettings::m_commTimeout, 3600},
        {"ConnectTimeout", "-4", &CDeploySettings::m_connectTimeout, 5},
    };
    for (const auto& c : cases) {
        // A new profile for each case keeps an earlier bad value from affecting the next.
        platform::MemoryProfile profile;
        profile.WriteString("Settings", c.key, c.stored);
        EXPECT_EQ(Loaded(profile).*c.field, c.loaded) << c.key << " " << c.stored;
    }

    platform::MemoryProfile profile;
    profile.WriteString("Settings", "IPAddress", "192.168.100.200:65535xyz");           // 25 characters
    profile.WriteString("Settings", "TabFont2", "-16 0 0 0 700 0 0 0 0 0 0 0 Courier"); // 12 numbers
    const CDeploySettings s = Loaded(profile);
    // The address is cut to 19 characters: 15 for the dotted part and 4 for ":655".
    EXPECT_EQ(s.m_ipAddress, "192.168.100.200:655");
    // A font text needs thirteen numbers. With twelve, the whole default font is taken, and
    // neither the height of -16 nor the face name is used.
    EXPECT_EQ(s.m_tabFont, MachineDefaults().messageFont);
}

TEST(DeploySettings, AMissingDeviceEndsTheListAndTheUnusedKeysGoAtTheEnd)
{
    platform::MemoryProfile profile;
    // The devices are numbered 1, 2 and 4. Number 3 gets a port below but no type, and a device
    // without a type ends the list, so 4 is not reached although its keys are complete.
    for (int n : {1, 2, 4}) {
        const std::string key = "Settings/Devices/Aux" + std::to_string(n);
        profile.WriteString(key, "Type", std::to_string(n));
        profile.WriteString(key + "/SerialPort", "CommPort", "/dev/ttyUSB" + std::to_string(n));
    }
    profile.WriteString("Settings/Devices/Aux3/SerialPort", "CommPort", "/dev/ttyUSB3"); // no type

    const CDeploySettings s = Loaded(profile);
    ASSERT_EQ(s.m_auxDevices.Count(), 2);
    EXPECT_EQ(s.m_auxDevices.m_devices[1].GetType(), 2);
    EXPECT_EQ(s.m_auxDevices.m_devices[1].GetCommPort(), "/dev/ttyUSB2");
    EXPECT_EQ(s.m_auxDevices.m_devices[1].GetBaudRate(), 9600);
    // The load itself removes the remains of the device at which it stopped.
    EXPECT_EQ(profile.GetString("Settings/Devices/Aux3/SerialPort", "CommPort", "gone"), "gone");
    EXPECT_EQ(profile.GetString("Settings/Devices/Aux4", "Type", ""), "4"); // until the save

    // The save writes the two devices in memory and deletes the keys of those beyond them,
    // including the subsection for the port.
    s.Save(profile, "Settings");
    EXPECT_EQ(profile.GetString("Settings/Devices/Aux4", "Type", "gone"), "gone");
    EXPECT_EQ(profile.GetString("Settings/Devices/Aux4/SerialPort", "CommPort", "gone"), "gone");
    EXPECT_EQ(profile.GetString("Settings/Devices/Aux2/SerialPort", "Parity", ""), "0");
}

TEST(DeploySettings, EachInstanceHasASectionOfItsOwn)
{
    EXPECT_EQ(CDeploySettings::SectionName(0), "Settings");
    EXPECT_EQ(CDeploySettings::SectionName(1), "Settings1");

    platform::MemoryProfile profile;
    profile.WriteString("Settings/Devices/Aux1", "Type", "1");
    profile.WriteString("Settings", "BaudRate", "38400");
    // Values exist only under "Settings", so the second instance must get the defaults: 9600
    // instead of 38400, and no devices.
    CDeploySettings second = Loaded(profile, "Settings1");
    EXPECT_EQ(second.m_baudRate, 9600);
    EXPECT_EQ(second.m_auxDevices.Count(), 0);
    second.Save(profile, "Settings1");

    EXPECT_EQ(profile.GetString("Settings/Devices/Aux1", "Type", ""), "1");
    EXPECT_EQ(profile.GetString("Settings", "BaudRate", ""), "38400");
    // Whatever does not begin with "Settings1" must be one of the two sections written at the
    // start, which shows that the second instance saved nothing outside its own.
    for (const std::string& section : profile.Sections()) {
        if (section.rfind("Settings1", 0) != 0) {
            EXPECT_TRUE(section == "Settings" || section == "Settings/Devices/Aux1") << section;
        }
    }
}

} // namespace
} // namespace app

#include "base/testkit/TempDir.h"
#include "platform/qt/QtProfile.h"

namespace app {
namespace {

TEST(DeploySettings, TheProgramsSettingsFileKeepsThemAcrossARestart)
{
    ::testkit::TempDir dir;
    const QString file = QString::fromStdString(dir.Path("Quorvel.conf"));
    {
        // The inner scope ends this profile before the same file is opened again, as a restart
        // would.
        platform::QtProfile profile(file);
        CDeploySettings s;
        s.Load(profile, "Settings", MachineDefaults());
        s.m_serialPort = "/dev/pts/7";
        s.m_baudSearch = 0;
        s.m_auxDevices.Add(1);
        s.m_auxDevices.Add(2);
        s.Save(profile, "Settings");
        // Index 1 is the second device, stored as Aux2. It was written by the first save, so the
        // second save has to delete its keys and not merely leave them out.
        s.m_auxDevices.RemoveAt(1);
        s.Save(profile, "Settings");
        // Sync brings the values to the file, from which the next profile object reads them.
        profile.Sync();
    }
    platform::QtProfile profile(file);
    CDeploySettings s;
    s.Load(profile, "Settings", MachineDefaults());
    EXPECT_EQ(s.m_serialPort, "/dev/pts/7");
    EXPECT_EQ(s.m_baudSearch, 0);
    EXPECT_DOUBLE_EQ(s.m_timeConst, 5.0);
    EXPECT_EQ(s.m_auxDevices.Count(), 1);
    // The device removed before the second save must not come back from the file.
    EXPECT_EQ(profile.GetString("Settings/Devices/Aux2/SerialPort", "CommPort", "gone"), "gone");
}

} // namespace
} // namespace app
