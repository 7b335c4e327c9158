/*
 * Builds one Qt widget for each control of a page model, once, in the constructor, and from then
 * on only copies the model's state into them. A user action is stored in the model, handed to the
 * model's hook for it, and followed by Done, which shows the whole model again and emits Changed.
 * Typing in an edit is the exception: it is stored and reported at once, but the other widgets
 * wait until the focus leaves. Two guards, blocked signals and m_refreshing, keep that copying
 * from being taken for user actions. The control id ties the sides together, as key of the widget
 * map and as object name.
 */
#include "planning/ui/PlanningPageWidget.h"

#include "planning/ui/PlanningPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace planning {

namespace {

// Labels may hold a carriage return as line break, as in "N&umber\rof samples:", and Qt breaks
// lines at a newline.
QString Text(const std::string& text)
{
    return QString::fromStdString(text).replace('\r', '\n');
}

// List entries keep their text as it is, without the line break conversion of Text, so that Show
// can compare them with what the list holds.
QStringList Items(const std::vector<std::string>& items)
{
    QStringList list;
    for (const auto& item : items)
        list << QString::fromStdString(item);
    return list;
}

} // namespace

// The page is kept by reference and must outlive the widget. Its controls must all be added before
// this runs: Refresh looks up each one with at(), which throws for a control that got no widget
// here.
CPlanningPageWidget::CPlanningPageWidget(CPlanningPage& page, QWidget* parent) : QWidget(parent), m_page(page)
{
    auto* columns = new QHBoxLayout(this);
    auto* settings = new QWidget(this);
    m_settings = new QFormLayout(settings);
    columns->addWidget(settings, 3);
    auto* figures = new QGroupBox("Deployment planning", this);
    m_figures = new QFormLayout(figures);
    auto* right = new QVBoxLayout;
    right->addWidget(figures);
    right->addStretch();
    columns->addLayout(right, 2);

    // Places the controls in model order, which is also the layout order: a control marked
    // besidePrevious joins the row that was made last.
    for (auto& control : m_page.Controls())
        Place(control, Create(control));
    Refresh();
}

QWidget* CPlanningPageWidget::Create(PageControl& c)
{
    // The handlers capture the id and not the control, so they look it up in the model each time
    // and hold no reference into its vector.
    const int id = c.id;
    QWidget* w = nullptr;
    switch (c.kind) {
    case ControlKind::Edit:
    case ControlKind::Output: {
        auto* edit = new QLineEdit(this);
        // textEdited comes from typing only, not from setText, so what Show writes does not return
        // as an edit.
        connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            m_page.SetText(id, text.toStdString());
            m_page.OnEditChange(id);
            emit Changed();
        });
        // The typed value is handed over as finished when the focus leaves, in eventFilter.
        edit->installEventFilter(this);
        // the figures' column shows its widest values whole
        if (c.column == Column::Figures)
            edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000.0")) + 12);
        w = edit;
        break;
    }
    case ControlKind::DropList:
    case ControlKind::EditableList: {
        auto* list = new QComboBox(this);
        list->setEditable(c.kind == ControlKind::EditableList);
        // activated comes from a user's choice only, also when the same entry is chosen again.
        // Index and text are both stored, since page logic may read an editable list by its text.
        connect(list, &QComboBox::activated, this, [this, id, list](int index) {
            m_page.SetIndex(id, index);
            m_page.SetText(id, list->currentText().toStdString());
            m_page.OnCommand(id);
            Done();
        });
        // Typed text need not match an entry, so it is picked up when the focus leaves.
        if (list->isEditable())
            list->installEventFilter(this);
        w = list;
        break;
    }
    case ControlKind::Check: {
        auto* box = new QCheckBox(Text(c.label), this);
        connect(box, &QCheckBox::clicked, this, [this, id](bool checked) {
            m_page.SetChecked(id, checked);
            m_page.OnCommand(id);
            Done();
        });
        w = box;
        break;
    }
    case ControlKind::Radio: {
        auto* radio = new QRadioButton(Text(c.label), this);
        // The model clears the other buttons of the group itself; Qt's exclusion reaches only the
        // widgets.
        connect(radio, &QRadioButton::clicked, this, [this, id] {
            m_page.SetRadio(id);
            m_page.OnCommand(id);
            Done();
        });
        w = radio;
        break;
    }
    case ControlKind::Slider: {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(c.low, c.high);
        slider->setPageStep(1);
        slider->setTickPosition(QSlider::TicksBelow);
        // Both signals below lead here. During a drag the slider is down and valueChanged is
        // ignored, so dragging from 0 to 3 applies once, with 3, on release. Keys and page steps
        // never press the handle and apply through valueChanged.
        auto moved = [this, id, slider] {
            if (m_refreshing || slider->isSliderDown())
                return;
            m_page.SetIndex(id, slider->value());
            m_page.OnCommand(id);
            Done();
        };
        connect(slider, &QSlider::sliderReleased, this, moved);
        connect(slider, &QSlider::valueChanged, this, moved);
        w = slider;
        break;
    }
    case ControlKind::Spin:
        w = CreateSpin(c);
        break;
    case ControlKind::Button: {
        auto* button = new QPushButton(Text(c.label), this);
        // Keeps the Enter key in a dialog from pressing this button by default.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, id] {
            m_page.OnCommand(id);
            Done();
        });
        w = button;
        break;
    }
    case ControlKind::Table: {
        auto* table = new QTableWidget(static_cast<int>(c.items.size()), 1, this);
        table->setHorizontalHeaderLabels({Text(c.label)});
        table->horizontalHeader()->setStretchLastSection(true);
        table->verticalHeader()->hide();
        // itemChanged also comes from setText and setItem in the program, hence the check of
        // m_refreshing. The old text is copied before it is overwritten, so that the model gets
        // both.
        connect(table, &QTableWidget::itemChanged, this, [this, id](QTableWidgetItem* item) {
            if (m_refreshing)
                return;
            auto& rows = m_page.Control(id).items;
            const int row = item->row();
            const std::string before = rows[row];
            rows[row] = item->text().toStdString();
            m_page.OnTableEdit(id, row, before);
            Done();
        });
        w = table;
        break;
    }
    }
    // eventFilter turns this name back into the id, so it must stay a plain number.
    w->setObjectName(QString::number(id));
    m_widgets[id] = w;
    return w;
}

// The pair shows no position of its own. Each click, repeated while the arrow is held, sends +1 or
// -1, and the model decides what a step is worth.
QWidget* CPlanningPageWidget::CreateSpin(const PageControl& c)
{
    // an up-down pair beside its edit, as the planning pages have always had
    auto* spin = new QWidget(this);
    auto* layout = new QVBoxLayout(spin);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const int id = c.id;
    for (int delta : {+1, -1}) {
        auto* arrow = new QToolButton(spin);
        arrow->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setObjectName(delta > 0 ? "up" : "down");
        arrow->setFixedSize(16, 11);
        arrow->setAutoRepeat(true);
        connect(arrow, &QToolButton::clicked, this, [this, id, delta] {
            m_page.OnSpin(id, delta);
            Done();
        });
        layout->addWidget(arrow);
    }
    return spin;
}

// A control joins the last row, goes into the box of its radio group, or gets a row of its own.
// Radio buttons leave m_lastRow alone, so a besidePrevious control after them joins the row made
// before the group.
void CPlanningPageWidget::Place(PageControl& c, QWidget* w)
{
    QFormLayout* form = c.column == Column::Figures ? m_figures : m_settings;
    if (c.besidePrevious && m_lastRow) {
        m_lastRow->layout()->addWidget(w);
        return;
    }
    if (c.kind == ControlKind::Radio) {
        // The first button of a group finds a null entry and creates the box; later ones with the
        // same radioGroup share it. Having the box as parent also limits Qt's exclusion to this
        // group.
        auto& group = m_radioGroups[c.radioGroup];
        if (!group) {
            group = new QGroupBox(this);
            group->setLayout(new QVBoxLayout);
            form->addRow(group);
        }
        group->layout()->addWidget(w);
        return;
    }
    // a row of its own, so that outputs and spins can join it
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(w, 1);
    m_lastRow = row;
    // Check boxes and buttons carry their label themselves.
    const bool labelled = c.kind != ControlKind::Check && c.kind != ControlKind::Button && !c.label.empty();
    if (!labelled) {
        form->addRow(row);
        return;
    }
    // As buddy of the widget, the label makes its ampersand key move the focus there.
    auto* label = new QLabel(Text(c.label), this);
    label->setBuddy(w);
    if (c.labelId)
        label->setObjectName(QString::number(c.labelId));
    // Remembered so that Show can hide the label along with its control.
    m_labels[c.id] = label;
    form->addRow(label, row);
}

// Copies one control from the model into its widget. It relies on Refresh for the guards and must
// not be called without them.
void CPlanningPageWidget::Show(const PageControl& c)
{
    QWidget* w = m_widgets.at(c.id);
    w->setVisible(c.visible);
    w->setEnabled(c.enabled);
    if (auto it = m_labels.find(c.id); it != m_labels.end())
        it->second->setVisible(c.visible);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setReadOnly(c.readOnly || c.kind == ControlKind::Output);
        // Written only when different, because setText moves the cursor and drops the undo
        // history.
        if (edit->text() != Text(c.text))
            edit->setText(Text(c.text));
    } else if (auto* list = qobject_cast<QComboBox*>(w)) {
        const QStringList items = Items(c.items);
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->itemText(i);
        // Refilling resets the selection and the edit text, so it is done only on a change and
        // before both are set.
        if (shown != items) {
            list->clear();
            list->addItems(items);
        }
        // An index past the end selects nothing: 3 in a list of two entries becomes -1.
        list->setCurrentIndex(c.index < list->count() ? c.index : -1);
        // Comes last, since setCurrentIndex puts the entry's text into the edit: a typed "1000"
        // would turn into the "1024" of the selected entry.
        if (list->isEditable())
            list->setEditText(Text(c.text));
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        // exclusive groups cannot show "none checked"; the model may
        radio->setAutoExclusive(false);
        radio->setChecked(c.checked);
        radio->setAutoExclusive(true);
    } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
        box->setChecked(c.checked);
    } else if (auto* slider = qobject_cast<QSlider*>(w)) {
        slider->setValue(c.index);
    } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
        // A new table has rows but no items, so they are created when first shown.
        for (int row = 0; row < static_cast<int>(c.items.size()); ++row) {
            if (!table->item(row, 0))
                table->setItem(row, 0, new QTableWidgetItem);
            table->item(row, 0)->setText(QString::fromStdString(c.items[row]));
        }
    }
}

void CPlanningPageWidget::Refresh()
{
    // The blocker silences only the widget's own signals. The flag also stops eventFilter, since
    // hiding or disabling the focused widget sends a FocusOut in the middle of the loop.
    m_refreshing = true;
    for (const auto& control : m_page.Controls()) {
        const QSignalBlocker blocker(m_widgets.at(control.id));
        Show(control);
    }
    m_refreshing = false;
}

// An action on one control may change others, so all are shown again, and before Changed, so that
// listeners find the widgets up to date.
void CPlanningPageWidget::Done()
{
    Refresh();
    emit Changed();
}

void CPlanningPageWidget::FocusControl(int id)
{
    // An id without a widget, or a disabled widget that could not take the focus, is passed over.
    const auto it = m_widgets.find(id);
    if (it == m_widgets.end() || !it->second->isEnabled())
        return;
    it->second->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(it->second))
        edit->selectAll();
}

// Hands edits and editable lists to the model when they lose the focus. The event itself is always
// passed on, so the widget still handles its own focus change.
bool CPlanningPageWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::FocusOut || m_refreshing)
        return QWidget::eventFilter(watched, event);
    // a message box or a menu over the sheet takes the focus for a moment only
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return QWidget::eventFilter(watched, event);
    const int id = watched->objectName().toInt();
    // Towards the sheet's buttons or tabs the leave check speaks for a
    // wrong value, so that one mistake gives one message.
    QWidget* next = QApplication::focusWidget();
    // Qt has already set the new focus widget when FocusOut arrives. If there is none, the focus
    // counts as having left the page.
    const bool withinPage = next && isAncestorOf(next);
    if (auto* list = qobject_cast<QComboBox*>(watched)) {
        // Applied wherever the focus goes. Only the text is stored; the index keeps the last
        // choice from the list.
        m_page.SetText(id, list->currentText().toStdString());
        m_page.OnCommand(id);
        Done();
    } else if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && !edit->isReadOnly()) {
        // Read-only edits do not get here, as nothing can have been typed into them.
        if (!withinPage) {
            m_page.OnEditLeavePage(id);
            Done();
            return QWidget::eventFilter(watched, event);
        }
        m_page.OnEditKillFocus(id);
        Done();
        // the wrong value keeps the focus, once the focus change it interrupted is over
        if (const int failed = m_page.FailedControl())
            QMetaObject::invokeMethod(
                this, [this, failed] { FocusControl(failed); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace planning
