#pragma once

#include "platform/qt/DialogKit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <string>
#include <vector>

namespace platform::testkit {

// What a shown window cuts at its present size: labels, buttons and group
// titles narrower or lower than their texts, a port or choice box narrower than
// what it shows, and a title wider than the window. Each as "kind 'text' (id)".
inline std::vector<std::string> CutTexts(QWidget& window)
{
    if (!window.isVisible())
        window.show();
    QApplication::processEvents();
    std::vector<std::string> cut;
    const auto note = [&](const char* kind, const QWidget& w, const QString& text) {
        cut.push_back(std::string(kind) + " '" + text.toStdString() + "' (" + w.objectName().toStdString() + ")");
    };
    const auto shown = [&](const QWidget& w) { return w.isVisibleTo(&window) && w.window() == &window; };
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!shown(*label) || label->text().isEmpty() || label->wordWrap())
            continue;
        const QSize need = label->sizeHint();
        if (label->width() < need.width() || label->height() < label->minimumSizeHint().height())
            note("label", *label, label->text());
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (shown(*button) && !button->text().isEmpty() && button->width() < button->sizeHint().width())
            note("button", *button, button->text());
    for (QGroupBox* group : window.findChildren<QGroupBox*>())
        if (shown(*group) && !group->title().isEmpty() &&
            group->width() < group->fontMetrics().horizontalAdvance(group->title()) + 16)
            note("group", *group, group->title());
    for (QComboBox* box : window.findChildren<QComboBox*>()) {
        if (!shown(*box) || box->currentText().isEmpty())
            continue;
        const int room = box->isEditable() ? box->lineEdit()->width() - 4 : box->width() - 30;
        if (room < box->fontMetrics().horizontalAdvance(box->currentText()))
            note("choice", *box, box->currentText());
    }
    // a figure or value the window shows in a field, not a path the user scrolls through
    for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        // the boxes that own a field of their own are looked at as a whole
        const bool owned = qobject_cast<QComboBox*>(edit->parent()) || qobject_cast<QAbstractSpinBox*>(edit->parent());
        if (!shown(*edit) || owned || edit->text().isEmpty() || edit->text().contains('/'))
            continue;
        if (edit->width() - 8 < edit->fontMetrics().horizontalAdvance(edit->text()))
            note("field", *edit, edit->text());
    }
    if (window.width() < TitleWidth(window))
        note("title", window, window.windowTitle());
    return cut;
}

} // namespace platform::testkit
