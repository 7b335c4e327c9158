#pragma once

#include <QTimer>
#include <QTreeView>

namespace platform {
struct LogFont;
}

namespace displays {

class CDataSource;

// Base of the online lists: the document's font and colours, Format... on
// the right button, and a refresh that only repaints the visible rows.
class CDataListView : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kDataOnly = -1;

    explicit CDataListView(CDataSource* source, QWidget* parent = nullptr);

    // A new font on the list and its header; false (the font kept) when the
    // description makes none.
    bool SetViewFont(const platform::LogFont* font);
    // A hint above 0 is a number of cells; kDataOnly refreshes the texts.
    virtual void OnUpdate(int hint);
    virtual void SetupColumns() {}
    void AutoSizeColumns();
    void OnFormat();
    // The view timer's tick: a refresh while the document collects.
    void OnTimer();
    // Every refresh, counted.
    int UpdateCount() const { return m_updates; }
    QTimer& Timer() { return m_timer; }

protected:
    CDataSource& Source() const { return *m_source; }
    void ApplyColors();

    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CDataSource* m_source;
    QTimer m_timer;
    int m_updates = 0;
};

} // namespace displays
