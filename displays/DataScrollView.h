#pragma once

#include "displays/ExtDC.h"

#include <QAbstractScrollArea>
#include <QFont>

#include <vector>

namespace platform {
struct LogFont;
}

namespace displays {

class CDataSource;

// One labelled value box of a table, or a heading (no box) written at
// (x + 3, y). Positions are in the table's own coordinates.
struct TableCell {
    int x = 0;
    int y = 0;
    int labelWidth = 0;
    int valueWidth = 0;
    QString label;
    QString value;
    QString unit;
    int unitX = 0;
    bool heading = false;

    static TableCell Box(int x, int y, int labelWidth, int valueWidth, QString label, QString value, QString unit = {},
                         int unitX = 0)
    {
        return {x, y, labelWidth, valueWidth, std::move(label), std::move(value), std::move(unit), unitX, false};
    }
    static TableCell Heading(int x, int y, QString text) { return {x, y, 0, 0, std::move(text), {}, {}, 0, true}; }
};

// The rows of a table in units of the font: w the average character width,
// h the line height.
struct TableGrid {
    int w = 8;
    int h = 16;
    int X0() const { return w / 2 + 2; }
    int Y0() const { return h / 2 + 3; }
    int R() const { return h + 6; }
    int Gap() const { return h / 2; }
    // The first row below the date line.
    int Y1() const { return Y0() + h / 2 + R(); }
};

// Base of the online tables: a fixed grid of labelled value boxes in the
// document's font and colours. A table says what its cells are; this base
// draws them.
class CDataScrollView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CDataScrollView(CDataSource* source, QWidget* parent = nullptr);

    // A new font; false (the font kept) when the description makes none.
    bool SetViewFont(const platform::LogFont* font);
    virtual void UpdateScrollSizes();
    // Draws the values; null repaints them on the screen.
    virtual void Refresh(CExtDC* dc);
    // Background, labels with their empty boxes, headings and units, then the values.
    void OnDraw(CExtDC& dc);
    // The table's cells with their current values.
    virtual std::vector<TableCell> Cells() const { return {}; }
    // A font dialog; the chosen font becomes the document's.
    void OnFormat();

    const QFont& ViewFont() const { return m_font; }
    // Every repaint of the values on the screen, counted.
    int RefreshCount() const { return m_refreshes; }
    TableGrid Grid() const { return {m_charWidth, m_lineHeight}; }
    QSize ScrollArea() const { return m_scrollArea; }
    // Where the table's top-left corner is on the screen.
    QPoint ScreenOrigin() const;
    // A painting context with the document's colours, for this view.
    void PrepareDC(CExtDC& dc) const;
    // The date and time line every table starts with.
    TableCell DateTimeCell() const;

protected:
    void SetScrollSizes(QSize area);
    // A scroll area in characters and lines of the view font.
    void SetTableArea(int columns, int lines) { SetScrollSizes({columns * m_charWidth, lines * m_lineHeight}); }
    CDataSource& Source() const { return *m_source; }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void UpdateScrollBars();

    CDataSource* m_source;
    QFont m_font;
    int m_charWidth = 8;
    int m_lineHeight = 16;
    QSize m_scrollArea{100, 100};
    int m_refreshes = 0;
};

} // namespace displays
