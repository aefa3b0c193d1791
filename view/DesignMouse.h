#pragma once
// The mouse on the design surface, without a window: what a press picks,
// which drag it starts (drawing a new item, a rubber band, moving, resizing,
// inner editing of a date or grid), what each mouse move does to the
// document and what the release leaves. The window feeds it points in
// template pixels and draws the bands and markers it reports.
#include "view/DesignDoc.h"

namespace zqv {

enum TZqDragMode : int { dgNone = 0, dgCreate = 1, dgBand = 2, dgMove = 3, dgResize = 4, dgInner = 5 };
enum TZqGridDrag : int { gdColumn = 0, gdRow = 1, gdRange = 2 };

// Cursor numbers (the items' hit codes are cursor numbers too).
enum TZqCursor : int { crMove = 1, crArrow = 2, crSizeNS = 3, crSizeWE = 4, crSizeNWSE = 5, crSizeNESW = 6 };

// Opposite edges of a box being resized stay at least this far apart.
inline constexpr int kMinResizeGap = 6;

// The bounds a boxed item gets when handle `code` (0 left, 1 top, 2 right,
// 3 bottom, 4 left-top, 5 left-bottom, 6 right-top, 7 right-bottom) is
// dragged to p, from its bounds r (normalised first).
QRect ResizedBox(const QRect& r, int code, QPoint p);

class TZqDesignMouse {
public:
    explicit TZqDesignMouse(TZqDesignDoc& doc);
    ~TZqDesignMouse();
    TZqDesignMouse(const TZqDesignMouse&) = delete;
    TZqDesignMouse& operator=(const TZqDesignMouse&) = delete;

    bool IsCreate = false; // the next press draws an item of CreateKind
    int CreateKind = itRect;

    // An item was drawn with the creation tool.
    TZqSignal<TZqItem*> Created;

    // Left button pressed, moved with or without the button, released.
    void Press(QPoint p, bool shift);
    void MoveTo(QPoint p);
    void Release(QPoint p, bool ctrl);
    // Focus lost or capture taken away: every drag ends as if released where the mouse last was.
    void EndDrag();
    // Items are about to go (deleted, replaced by undo): forget them, ending any drag.
    void Forget();

    bool Dragging() const { return DragMode != dgNone; }
    int DragMode = dgNone;
    QPoint DragStart, DragEnd;
    QPoint GrabOffset;
    TZqItem* CurrentItem = nullptr;
    int HandleCode = -1;
    int Cursor = crArrow; // after the last press or move
    // Date inner editing: the part whose grip is dragged (1 to 3) and the marker position.
    int DatePart = 0;
    int MarkerX = 0;
    // Grid inner editing.
    int GridDrag = gdRange;
    int GridCol = -1, GridRow = -1, GridRowKind = 0;
    int GridLeft = 0, GridTop = 0, GridMinX = 0, GridMinY = 0, GridX = 0, GridY = 0;

    // The rubber band of modes 1 and 2, normalised.
    QRect Band() const;

private:
    void Pick(QPoint p);
    void StartMove(QPoint p);
    void StartInner(QPoint p);
    bool StartDateGrip(QPoint p);
    void Finish(QPoint p, bool ctrl);
    int HoverCursor(QPoint p) const;

    TZqDesignDoc& m_doc;
    int m_goingSlot = 0;
    bool m_editOpen = false;
};

} // namespace zqv
