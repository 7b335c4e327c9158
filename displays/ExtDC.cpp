/*
 * Paints labelled value boxes, values and headings through a QPainter. Every draw call except
 * FillBackground shifts its position by the origin first, then takes its rectangles from the
 * BoxGeometry base and its text placement from WriteAnchored. The boxes drawn are appended to two
 * lists, labels and values separately, in drawing order.
 */
#include "displays/ExtDC.h"

#include <QFontMetrics>
#include <QPainter>

namespace displays {

QColor FromColorRef(uint32_t colorRef)
{
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
    return QColor(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF),
                  static_cast<int>((colorRef >> 16) & 0xFF));
}

int BoxGeometry::AnchorX(int x, int width, int align)
{
    // Side-aligned text keeps 3 pixels from the column's edge; a value that is neither kLeft nor
    // kRight counts as centred. With x 10 and width 50 the anchors are 57, 13 and 35.
    if (align == kRight)
        return x + width - 3;
    if (align == kLeft)
        return x + 3;
    return x + width / 2;
}

QRect BoxGeometry::ValueBox(int x, int y, bool labelled) const
{
    const int left = labelled ? x + labelWidth : x;
    return QRect(left, y, valueWidth, valueHeight);
}

CExtDC::CExtDC(QPainter& painter, QPoint origin) : m_painter(painter), m_origin(origin)
{
}

bool CExtDC::DrawLabelBox(int x, int y, const QString& label)
{
    x += m_origin.x();
    y += m_origin.y();
    const bool labelled = !label.isEmpty();
    if (labelled) {
        m_painter.setPen(FromColorRef(labelTextColor));
        WriteAnchored(LabelAnchor(x, y), labelAlign, label);
    }
    const QRect box = ValueBox(x, y, labelled);
    m_labelBoxes.push_back(box);
    const QRect frame = Frame(box);
    // light top and left edges, dark bottom and right ones
    m_painter.setPen(FromColorRef(frameLightColor));
    m_painter.drawLine(frame.topLeft(), frame.topRight());
    m_painter.drawLine(frame.topLeft(), frame.bottomLeft());
    m_painter.setPen(FromColorRef(frameDarkColor));
    m_painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    m_painter.drawLine(frame.topRight(), frame.bottomRight());
    // The frame lies 2 pixels outside the box, so shrinking it by 1 fills the box and the gap
    // around it but spares the lines just drawn.
    m_painter.fillRect(frame.adjusted(1, 1, -1, -1), FromColorRef(valueBackColor));
    return true;
}

bool CExtDC::DrawValue(int x, int y, const QString& text)
{
    // The box is computed as for a labelled row, so x is the row's start, not the box's left edge.
    const QRect box = ValueBox(x + m_origin.x(), y + m_origin.y());
    m_valueBoxes.push_back(box);
    m_painter.fillRect(box, FromColorRef(valueBackColor));
    // The saved state keeps the clip and pen set for this value from reaching later drawing.
    m_painter.save();
    m_painter.setClipRect(Clip(box));
    m_painter.setPen(FromColorRef(valueTextColor));
    WriteAnchored(ValueAnchor(box), valueAlign, text);
    m_painter.restore();
    return true;
}

void CExtDC::TextOut(int x, int y, const QString& text)
{
    m_painter.setPen(FromColorRef(labelTextColor));
    WriteAnchored({x + m_origin.x(), y + m_origin.y()}, kLeft, text);
}

void CExtDC::FillBackground(const QRect& area, uint32_t colorRef)
{
    m_painter.fillRect(area, FromColorRef(colorRef));
}

void CExtDC::WriteAnchored(QPoint anchor, int align, const QString& text)
{
    const QFontMetrics metrics = m_painter.fontMetrics();
    const int width = metrics.horizontalAdvance(text);
    int left = anchor.x();
    if (align == kRight)
        left -= width;
    else if (align != kLeft)
        left -= width / 2;
    // QPainter takes the baseline here, so the ascent turns the anchor's top edge into one.
    m_painter.drawText(QPoint(left, anchor.y() + metrics.ascent()), text);
}

} // namespace displays
