#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;

namespace displays {

// A colour reference (0x00BBGGRR) as a colour.
QColor FromColorRef(uint32_t colorRef);

// Where a labelled value box goes, from the label column and box sizes
// alone: the tables' layout without painting.
struct BoxGeometry {
    static constexpr int kLeft = 0;
    static constexpr int kRight = 2;

    int labelWidth = 0;
    int valueWidth = 0;
    int valueHeight = 0;
    int labelAlign = kLeft;
    int valueAlign = kRight;

    // The x at which a text of the given alignment is anchored in a column
    // of the given width.
    static int AnchorX(int x, int width, int align);
    // The label's anchor of a row at (x, y).
    QPoint LabelAnchor(int x, int y) const { return {AnchorX(x, labelWidth, labelAlign), y}; }
    // The value box of a row at (x, y); without a label it starts at x.
    QRect ValueBox(int x, int y, bool labelled = true) const;
    // The box grown by 2 on every side: the frame of an empty box.
    static QRect Frame(const QRect& box) { return box.adjusted(-2, -2, 2, 2); }
    // The part of the box a value is drawn into.
    static QRect Clip(const QRect& box) { return box.adjusted(2, 0, 0, 0); }
    QPoint ValueAnchor(const QRect& box) const { return {AnchorX(box.left(), valueWidth, valueAlign), box.top()}; }
};

// Draws labels, their value boxes and the values into them, all positions
// shifted by the origin (minus the scroll position on the screen). The boxes
// it drew are kept until the next pass.
class CExtDC : public BoxGeometry {
public:
    CExtDC(QPainter& painter, QPoint origin);

    bool DrawLabelBox(int x, int y, const QString& label);
    bool DrawValue(int x, int y, const QString& text);
    // A heading or unit in the label colour, on the background.
    void TextOut(int x, int y, const QString& text);
    void FillBackground(const QRect& area, uint32_t colorRef);

    QPainter& Painter() { return m_painter; }
    const std::vector<QRect>& LabelBoxes() const { return m_labelBoxes; }
    const std::vector<QRect>& ValueBoxes() const { return m_valueBoxes; }

    uint32_t labelTextColor = 0;
    uint32_t labelBackColor = 0;
    uint32_t valueTextColor = 0;
    uint32_t valueBackColor = 0;
    uint32_t frameLightColor = 0;
    uint32_t frameDarkColor = 0;

private:
    // Writes a text whose top edge is at y and whose anchor is at x.
    void WriteAnchored(QPoint anchor, int align, const QString& text);

    QPainter& m_painter;
    QPoint m_origin;
    std::vector<QRect> m_labelBoxes;
    std::vector<QRect> m_valueBoxes;
};

} // namespace displays
