/*
 * Builds the table cells that describe the instrument, and beside them those of either its memory
 * card or its data logger. Cells fills the first column from the configuration that Conf picks,
 * then hands the same list to AddMemoryCard or AddLogger, which append their own columns. The
 * helpers take the grid and the configuration afresh, so each call must see the source in the same
 * state for the columns to agree.
 */
#include "displays/SystemView.h"

#include "base/TextFormat.h"
#include "displays/DataSource.h"
#include "instrument/QzConf.h"
#include "planning/Config.h"

namespace displays {

namespace {

constexpr size_t kHardwareConfigWord = 18;

// Cuts trailing spaces and leaves leading ones; a text that is empty or all spaces finds no last
// character and becomes empty.
QString Trimmed(const std::string& text)
{
    const size_t end = text.find_last_not_of(' ');
    return QString::fromStdString(end == std::string::npos ? std::string() : text.substr(0, end + 1));
}

QString YesNo(int bit)
{
    return bit ? QStringLiteral("YES") : QStringLiteral("NO");
}

} // namespace

CSystemView::CSystemView(CDataSource* source, QWidget* parent) : CDataScrollView(source, parent)
{
    UpdateScrollSizes();
}

void CSystemView::UpdateScrollSizes()
{
    SetTableArea(46, 9);
}

// The choice is made anew at each call and a reference is returned, not a copy, so the cells
// follow the link's image as soon as it is loaded.
const instrument::CQzConf& CSystemView::Conf() const
{
    return Source().IsLinkConfigLoaded() ? Source().LinkConf() : Source().DocConf();
}

std::vector<TableCell> CSystemView::Cells() const
{
    const instrument::CQzConf& conf = Conf();
    const TableGrid g = Grid();
    const int x0 = g.X0();
    const int y1 = g.Y1();
    const int R = g.R();
    const auto row = [&](int y, const char* label, const QString& value, const QString& unit = {}) {
        return TableCell::Box(x0, y, 16 * g.w, 12 * g.w, label, value, unit, x0 + 30 * g.w);
    };
    const int f = conf.GetHeadFrequency();
    // From 1000 kHz on, the value changes to whole MHz: 600 shows as 600 (kHz), 2000 as 2 (MHz).
    const int shown = f < 1000 ? f : f / 1000;
    std::vector<TableCell> cells{
        DateTimeCell(),
        row(y1, "Serial number", Trimmed(conf.GetHardwareSerial())),
        row(y1 + R, "Head number", Trimmed(conf.GetHeadSerial())),
        row(y1 + 2 * R, "Frequency", QString::number(shown), f < 1000 ? "(kHz)" : "(MHz)"),
        row(y1 + 3 * R + g.Gap(), "Firmware ver.", Trimmed(conf.GetFirmwareVersionDisplay())),
        row(y1 + 4 * R + g.Gap(), "Recorder size", QString::number(conf.GetRecorderSize() / 1048576), "(MB)")};
    // The memory card comes first, and either the module or the plan is enough for it; the logger
    // is looked at just when both say no, so the two never share the space to the right.
    if (Source().HasMemoryCardModule() || Source().Plan().m_bMemoryCard)
        AddMemoryCard(cells);
    else if (conf.HasLogger())
        AddLogger(cells);
    return cells;
}

void CSystemView::AddMemoryCard(std::vector<TableCell>& cells) const
{
    const TableGrid g = Grid();
    const int x = g.X0() + 50 * g.w;
    const int y1 = g.Y1();
    cells.push_back(TableCell::Heading(x, y1, QStringLiteral("SD Memory Card")));
    cells.push_back(TableCell::Box(x, y1 + g.R(), 16 * g.w, 12 * g.w, QStringLiteral("Version"),
                                   Trimmed(Source().SdCardVersion())));
    // The capacity counts in decimal megabytes of 1000000 bytes, unlike the recorder size in
    // Cells, which divides by 1048576.
    cells.push_back(TableCell::Box(x, y1 + 2 * g.R(), 16 * g.w, 12 * g.w, QStringLiteral("Capacity"),
                                   QString::number(Source().MemoryCardCapacity() / 1000000), QStringLiteral("(MB)"),
                                   x + 30 * g.w));
}

void CSystemView::AddLogger(std::vector<TableCell>& cells) const
{
    const instrument::CQzConf& conf = Conf();
    const TableGrid g = Grid();
    const int y1 = g.Y1();
    const int R = g.R();
    const auto row = [&](int x, int y, const char* label, const QString& value) {
        return TableCell::Box(x, y, 16 * g.w, 12 * g.w, label, value);
    };
    // The logger column starts at 46 and its boxes take 16 + 12 = 28 widths, ending at 74, so the
    // card column at 90 stays clear of it.
    const int x = g.X0() + 46 * g.w;
    const uint16_t word = conf.GetHardwareWord(kHardwareConfigWord);
    cells.push_back(TableCell::Heading(x, y1, QStringLiteral("Tavrin")));
    cells.push_back(row(x, y1 + R, "Serial number", QString::fromStdString(conf.GetLoggerId())));
    cells.push_back(row(x, y1 + 2 * R, "Firmware ver.", QString::fromStdString(conf.GetLoggerFirmwareVersion())));
    // Bits 5 to 8 of the word hold a number from 0 to 15 that becomes a letter from A to P; a word
    // of 0x0040 gives 2 and so shows C.
    if (Source().XOption())
        cells.push_back(row(x, y1 + 3 * R, "Hardware ver.", QString(QChar('A' + ((word >> 5) & 0x0F)))));
    const int card = g.X0() + 90 * g.w;
    cells.push_back(TableCell::Heading(card, y1, QStringLiteral("SD Card")));
    cells.push_back(row(card, y1 + R, "Inserted", YesNo(conf.IsSdCardInserted())));
    cells.push_back(row(card, y1 + 2 * R, "Ready", YesNo(conf.IsSdCardReady())));
    cells.push_back(row(card, y1 + 3 * R, "Write prot.", YesNo(conf.IsSdCardWriteProtected())));
    cells.push_back(row(card, y1 + 4 * R, "Type", conf.IsSdhcCard() ? QStringLiteral("SDHC") : QStringLiteral("SD")));
    cells.push_back(row(card, y1 + 5 * R, "Supported", YesNo(conf.IsSdCardSupported())));
}

} // namespace displays
