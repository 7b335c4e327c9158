#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <memory>
#include <vector>

class QSizeGrip;

namespace platform {

// Anchor-based resizing of a dialog's controls: each edge of a control
// follows a fixed share of the dialog's change in width or height. Edges are
// kept as floats and moved by the change since the last size, so a control
// returns to its exact place when the dialog returns to its size.
class CResize {
public:
    enum Flags {
        kNoGrip = 0x01,
        kMaxWidthIsInitial = 0x02,
        kMaxHeightIsInitial = 0x04,
        kNoMinimumSize = 0x08,
        // Qt paints neither children under their parent nor group boxes over
        // their neighbours; these two change nothing here.
        kNoClipChildren = 0x10,
        kNoTransparentGroups = 0x20,
    };

    struct Anchors {
        float left = 0, top = 0, right = 0, bottom = 0;
    };

    explicit CResize(QWidget* parent, int flags = 0);
    virtual ~CResize();

    // Registering a control again adds the anchors to those it has.
    void AddControl(int id, Anchors anchors);
    void AddControl(int id, float left, float top, float right, float bottom)
    {
        AddControl(id, Anchors{left, top, right, bottom});
    }
    void Init();
    void OnSize();

    void SetMinTrackSize(QSize size) { m_minTrack = size; }
    void SetMaxTrackSize(QSize size) { m_maxTrack = size; }
    QSizeGrip* Grip() const { return m_grip; }

private:
    struct CItem {
        QPointer<QWidget> control;
        Anchors anchors;
        float left, top, right, bottom; // in the parent's coordinates
    };
    void ApplyTrackSizes();

    QWidget* m_parent;
    int m_flags;
    std::vector<std::unique_ptr<CItem>> m_items;
    QSize m_lastSize;
    QSize m_minTrack;
    QSize m_maxTrack;
    QSizeGrip* m_grip = nullptr;
};

// The base of resizable dialogs: CResize wired to the dialog's size.
class CResizeDialog : public QDialog, public CResize {
    Q_OBJECT
public:
    explicit CResizeDialog(int dialogId, QWidget* parent = nullptr, int resizeFlags = 0);

    // Runs OnInitDialog once; showing the dialog does it too.
    void InitDialog();

protected:
    // Derived dialogs register their controls after this base part.
    virtual bool OnInitDialog();
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_initialised = false;
};

} // namespace platform
